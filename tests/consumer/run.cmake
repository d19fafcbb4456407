# Builds the consumer project one way and runs it; a ctest of picturebook's own build.
#   cmake -DWAY=find_package|add_subdirectory -DSOURCE=... -DBINARY=... [-DPREFIX=...]
#         [-DCXX=...] [-DFLAGS=...] [-DBUILD_TYPE=...] -P run.cmake
# find_package finds the package installed in PREFIX; add_subdirectory builds picturebook
# from SOURCE inside the consumer's build.
set(consumer ${SOURCE}/tests/consumer)

# The example README.md shows is this project's source, as written.
file(READ ${SOURCE}/README.md readme)
file(READ ${consumer}/example.cpp example)
string(FIND "${readme}" "```cpp\n${example}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md's example under \"Using the library\" is not tests/consumer/example.cpp as it stands")
endif()

set(args -S ${consumer} -B ${BINARY} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(CXX)
  list(APPEND args -DCMAKE_CXX_COMPILER=${CXX})
endif()
list(APPEND args "-DCMAKE_CXX_FLAGS=${FLAGS}")
if(WAY STREQUAL "find_package")
  list(APPEND args -DCMAKE_PREFIX_PATH=${PREFIX} -DPICTUREBOOK_SOURCE=)
elseif(WAY STREQUAL "add_subdirectory")
  list(APPEND args -DPICTUREBOOK_SOURCE=${SOURCE})
else()
  message(FATAL_ERROR "WAY is find_package or add_subdirectory")
endif()

message("-- configuring the consumer (${WAY}) in ${BINARY}")
execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the consumer (${WAY}) failed")
endif()
# As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says where it is set (as scripts/test.sh does),
# else one a core.
set(jobs "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}")
if(NOT jobs)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j ${jobs} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the consumer (${WAY}) failed")
endif()
execute_process(COMMAND ${BINARY}/example RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
if(rc)
  message(FATAL_ERROR "the example exits with ${rc}")
endif()
string(FIND "${out}" "a tap at (600, 300) reaches door_1_door_2_1\nframe 1: music_door\non its own, frame 1: music_door\n" said)
if(said EQUAL -1 OR NOT out MATCHES "no layout module `bedroom.TDor`")
  message(FATAL_ERROR "the example did not print the door's hit area, the cue of the clip played from it, the cue of the door on its own and the error")
endif()
