# A folder configured before, as a builder's is, configured again: FOLDER, emptied, configured
# by SETUP TIMES times (configure.cmake), then with the arguments after -- in the environment
# ENV, goes through, and each variable of FOUND (VAR=REGEX|...) stands in its cache matching
# its regular expression; or, with SAYS, stops saying it (a regular expression, matched against
# the message as one line).
#   cmake -DFOLDER=... -DSETUP=ARG|ARG... -DTIMES=N [-DSETUP_ENV=...] [-DENV=...]
#         [-DFOUND=VAR=REGEX|...] [-DSAYS=...] -P again.cmake -- ARGS...
include(${CMAKE_CURRENT_LIST_DIR}/configure.cmake)
pb_fresh()
pb_configure("")
if(DEFINED SAYS)
  pb_stopped("")
  return()
endif()
pb_went_through("again after ${TIMES} before")
string(REPLACE "|" ";" found "${FOUND}")
foreach(entry ${found})
  string(REGEX MATCH "^[^=]+" variable "${entry}")
  string(REGEX REPLACE "^[^=]+=" "" regex "${entry}")
  file(STRINGS ${FOLDER}/CMakeCache.txt line REGEX "^${variable}:")
  string(REGEX REPLACE "^[^=]*=" "" value "${line}")
  if(NOT value MATCHES "${regex}")
    message(FATAL_ERROR "Configured again after ${TIMES} before, ${variable} is `${value}`, "
            "not matching `${regex}`:\n${out}")
  endif()
  message(STATUS "${variable}: ${value}")
endforeach()
