# A package that does not link, mended in place, is tried again: FOLDER (emptied first),
# configured with the arguments after -- and -DPACKAGE_DIR= a copy of BROKEN (the folder of a
# package's configuration, that does not link), stops saying SAYS; the copy's files replaced by
# those of MENDED, the same configuration goes through. With SEARCHED (the prefix that holds
# BROKEN), the package is found by a search of the environment's CMAKE_PREFIX_PATH instead:
# SEARCHED after a prefix still empty, searched first, and the configuration stops, twice; then
# MENDED put in the first prefix, the same configuration goes through and finds it there.
#   cmake -DFOLDER=... -DPACKAGE=... -DBROKEN=... -DMENDED=... -DSAYS=... [-DSEARCHED=...]
#         -P mend.cmake -- ARGS...
include(${CMAKE_CURRENT_LIST_DIR}/configure.cmake)
set(copy ${FOLDER}-${PACKAGE})
file(REMOVE_RECURSE ${FOLDER} ${copy})
if(SEARCHED)
  set(found ${copy}/lib/cmake/${PACKAGE})
  file(MAKE_DIRECTORY ${copy})
  list(APPEND env "CMAKE_PREFIX_PATH=${copy}:${SEARCHED}")
  pb_configure("")
  pb_stopped("")
  pb_configure("")
  pb_stopped("once more, nothing changed, ")
  file(GLOB files ${MENDED}/*)
  file(COPY ${files} DESTINATION ${found})
  pb_configure("")
  pb_went_through("again as it was, a ${PACKAGE} that links put in the prefix searched first (${copy})")
  file(STRINGS ${FOLDER}/CMakeCache.txt line REGEX "^${PACKAGE}_DIR:")
  if(NOT line MATCHES "=${found}$")
    message(FATAL_ERROR "Configured again, a ${PACKAGE} put in the prefix searched first "
            "(${found}), it keeps another: ${line}")
  endif()
  return()
endif()
file(GLOB files ${BROKEN}/*)
file(COPY ${files} DESTINATION ${copy})
pb_configure("" -D${PACKAGE}_DIR=${copy})
pb_stopped("")
file(REMOVE_RECURSE ${copy})
file(GLOB files ${MENDED}/*)
file(COPY ${files} DESTINATION ${copy})
pb_configure("" -D${PACKAGE}_DIR=${copy})
pb_went_through("again as it was, its ${PACKAGE} mended in place (${copy})")
