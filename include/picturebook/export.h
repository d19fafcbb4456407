#pragma once
// What the library exports: the library is compiled with every name hidden, and this marks
// what a shared libpicturebook, or a shared object that links the static library, offers the
// program that uses it: the functions and classes declared in include/picturebook/ (a class
// marked so exports its members, its vtable and its type information, so that a LayoutError
// thrown inside is caught outside). The library's insides stay inside.
#if defined(__GNUC__)
#define PICTUREBOOK_API __attribute__((visibility("default")))
#else
#define PICTUREBOOK_API
#endif
