# A package that does not link, mended in place, is tried again: FOLDER (emptied first),
# configured with the arguments after -- and -DPACKAGE_DIR= a copy of BROKEN (the folder of a
# package's configuration, that does not link), stops saying SAYS; the copy's files replaced by
# those of MENDED, the same configuration goes through.
#   cmake -DFOLDER=... -DPACKAGE=... -DBROKEN=... -DMENDED=... -DSAYS=... -P mend.cmake -- ARGS...
include(${CMAKE_CURRENT_LIST_DIR}/configure.cmake)
set(copy ${FOLDER}-${PACKAGE})
file(REMOVE_RECURSE ${FOLDER} ${copy})
file(GLOB files ${BROKEN}/*)
file(COPY ${files} DESTINATION ${copy})
pb_configure("" -D${PACKAGE}_DIR=${copy})
pb_stopped("")
file(REMOVE_RECURSE ${copy})
file(GLOB files ${MENDED}/*)
file(COPY ${files} DESTINATION ${copy})
pb_configure("" -D${PACKAGE}_DIR=${copy})
pb_went_through("again as it was, its ${PACKAGE} mended in place (${copy})")
