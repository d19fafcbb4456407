# A configuration that stops names its ways on. This runs it (the arguments after --, with
# -B FOLDER, emptied first, in the environment ENV), requires that it stops saying SAYS (a
# regular expression), and again, configured once more as it is; then follows each of WAYS in
# the folder that stopped (emptied and stopped again for each but the first), which is to go
# through. With SETUP, the folder is configured by it TIMES times first, each time it is emptied
# (configure.cmake):
#   cmake -DFOLDER=... -DSAYS=... -DWAYS=WAY|WAY... [-DPREFIX=...] [-DHOST_COMPILE=...]
#         [-DENV=VAR=VALUE|...] [-DSETUP=ARG|ARG... -DTIMES=N [-DSETUP_ENV=...]]
#         -P follow.cmake -- ARGS...
# Each WAY is the words a way on begins with, as the message writes them. One that begins with
# options (-D, -U) is those options, as written, added to ARGS (ITS_PREFIX standing for PREFIX,
# HOST_BUILD/picturebook_compile for HOST_COMPILE); "its prefix in VAR" is PREFIX given as VAR,
# once by -DVAR=PREFIX and once in the environment.
include(${CMAKE_CURRENT_LIST_DIR}/configure.cmake)
string(REPLACE "|" ";" ways "${WAYS}")
if(NOT ways)
  message(FATAL_ERROR "No way on to follow (WAYS)")
endif()

# The message of the stop, and the ways on it names, each as the environment it sets (VAR=VALUE,
# or nothing) and the options it adds, `|` between them: "ENV>OPTION|OPTION...".
pb_fresh()
pb_configure("")
pb_stopped("")
pb_configure("")
pb_stopped("once more, nothing changed, ")
set(follows "")
foreach(way ${ways})
  string(FIND "${said}" "${way}" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "The configuration stopped naming no way on beginning `${way}`:\n${out}")
  endif()
  if(way MATCHES "^its prefix in ([A-Za-z_]+)$")
    if(NOT PREFIX)
      message(FATAL_ERROR "`${way}` needs a PREFIX to give")
    endif()
    list(APPEND follows ">-D${CMAKE_MATCH_1}=${PREFIX}" "${CMAKE_MATCH_1}=${PREFIX}>")
    continue()
  endif()
  string(SUBSTRING "${said}" ${from} -1 rest)
  string(REPLACE " " ";" tokens "${rest}")
  set(words "")
  foreach(token ${tokens})
    if(NOT token MATCHES "^-[DU]")
      break()
    endif()
    string(REGEX REPLACE "[.,]$" "" token "${token}")
    if(token MATCHES "ITS_PREFIX" AND NOT PREFIX)
      message(FATAL_ERROR "`${token}` needs a PREFIX to give")
    endif()
    string(REPLACE "ITS_PREFIX" "${PREFIX}" token "${token}")
    string(REPLACE "HOST_BUILD/picturebook_compile" "${HOST_COMPILE}" token "${token}")
    list(APPEND words "${token}")
  endforeach()
  list(JOIN words "|" words)
  list(APPEND follows ">${words}")
endforeach()

# The first followed in the folder as it stands, each other in one emptied that stops again.
set(stopped 1)
foreach(follow ${follows})
  string(REGEX REPLACE ">.*" "" way_env "${follow}")
  string(REGEX REPLACE "^[^>]*>" "" options "${follow}")
  string(REPLACE "|" ";" options "${options}")
  string(REPLACE ";" " " shown "${options}")
  if(way_env)
    set(shown "${way_env} in the environment")
  endif()
  if(NOT stopped)
    pb_fresh()
    pb_configure("")
    pb_stopped("")
  endif()
  set(stopped 0)
  message(STATUS "Following the way on: ${shown}")
  pb_configure("${way_env}" ${options})
  pb_went_through("again with ${shown}")
endforeach()
