# The check of unique symbols (symbols.cmake's pb_check_no_unique) fails on an object that holds
# one: a shared object and a static library g++ builds of inline_value.cpp (-fgnu-unique, its
# default) hold one, and the check stops naming it in each (the library's member too); built
# with -fno-gnu-unique they hold none, and it passes. A ctest of picturebook's own build:
#   cmake -DCXX=g++ -DNM=... -DAR=... -DBINARY=... -P unique.cmake
# Given -DOBJECTS=OBJECT|OBJECT..., it is the check alone, on those.
if(DEFINED OBJECTS)
  include(${CMAKE_CURRENT_LIST_DIR}/symbols.cmake)
  string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
  pb_check_no_unique(${NM} ${OBJECTS})
  return()
endif()
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
# Runs ARGN in BINARY, failing where it fails.
function(pb_run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed: ${err}")
  endif()
endfunction()
foreach(row "unique|-fgnu-unique" "none|-fno-gnu-unique")
  string(REPLACE "|" ";" row "${row}")
  list(POP_FRONT row name flag)
  pb_run(${CXX} -std=c++17 -fPIC ${flag} -c ${CMAKE_CURRENT_LIST_DIR}/inline_value.cpp -o ${name}.o)
  pb_run(${CXX} -shared ${name}.o -o lib${name}.so)
  pb_run(${AR} rcs lib${name}.a ${name}.o)
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM}
                          "-DOBJECTS=${BINARY}/lib${name}.so|${BINARY}/lib${name}.a"
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(APPEND out "${err}")
  string(REGEX REPLACE "[ \n]+" " " said "${out}")
  if(name STREQUAL "unique")
    if(NOT rc OR NOT said MATCHES "unique symbols \\(STB_GNU_UNIQUE\\)"
       OR NOT said MATCHES "/libunique.so: shared_value"
       OR NOT said MATCHES "/libunique.a\\(unique.o\\): shared_value")
      message(FATAL_ERROR "The check of unique symbols did not stop naming shared_value in "
              "libunique.so and in libunique.a's unique.o:\n${out}")
    endif()
  elseif(rc OR NOT said MATCHES "no unique symbol in ")
    message(FATAL_ERROR "The check of unique symbols failed on objects that hold none:\n${out}")
  endif()
  message("-- ${name}: ${out}")
endforeach()
