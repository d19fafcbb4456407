# The installed headers hold the interface alone: none of the library's insides is named under
# the installed include folder. A ctest of picturebook's own build.
#   cmake -DINCLUDE=PREFIX/include -P headers.cmake
set(insides
  "Library::Inner" "class Inner" "inner\\(\\)"
  "TimelineData::Changing" "struct Changing" "changing\\(\\)" "varying" "targets\\(\\)" "events\\(\\)"
  "copy\\([^)]*NodeBlock" "Timeline\\([^)]*NodeBlock"
  "applyValue" "liveTracks"
  "round4" "placementRule" "deriveLayout" "[^_a-zA-Z]derivedIn[^_a-zA-Z0-9]"
  "utf8Length" "utf8Code" "isControl" "firstControl" "controlNamed" "[^a-zA-Z_]shown\\(" "[^a-zA-Z_]quote\\("
  "TrackKindInfo" "builtForm" "statement")
file(GLOB_RECURSE headers ${INCLUDE}/*)
if(NOT headers)
  message(FATAL_ERROR "no headers under ${INCLUDE}")
endif()
set(found "")
foreach(h ${headers})
  file(STRINGS ${h} lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    foreach(name ${insides})
      if(line MATCHES "${name}")
        string(APPEND found "${h}:${n}: names ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "the installed headers name the library's insides:\n${found}")
endif()
message("-- no insides named in the installed headers")
