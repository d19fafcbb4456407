// The version macros as a program that uses them in its preprocessor conditions: the three
// numbers are numbers there, and they spell PICTUREBOOK_VERSION.
#include <picturebook/version.h>

#include <string_view>

#if !defined(PICTUREBOOK_VERSION_MAJOR) || !defined(PICTUREBOOK_VERSION_MINOR) || \
    !defined(PICTUREBOOK_VERSION_PATCH) || !defined(PICTUREBOOK_VERSION)
#error "<picturebook/version.h> does not define the version"
#endif
#if PICTUREBOOK_VERSION_MAJOR < 0 || PICTUREBOOK_VERSION_MINOR < 0 || PICTUREBOOK_VERSION_PATCH < 0
#error "a version number of <picturebook/version.h> is below 0"
#endif
// The package this project asks for (find_package(picturebook 0.1)).
#if PICTUREBOOK_VERSION_MAJOR != 0 || PICTUREBOOK_VERSION_MINOR < 1
#error "<picturebook/version.h> is not of version 0.1 or a later 0.x"
#endif

#define PB_SPELT(x) #x
#define PB_NUMBER(x) PB_SPELT(x)
static_assert(std::string_view(PB_NUMBER(PICTUREBOOK_VERSION_MAJOR) "." PB_NUMBER(
                  PICTUREBOOK_VERSION_MINOR) "." PB_NUMBER(PICTUREBOOK_VERSION_PATCH)) ==
                  PICTUREBOOK_VERSION,
              "PICTUREBOOK_VERSION is not MAJOR.MINOR.PATCH of the three numbers");

