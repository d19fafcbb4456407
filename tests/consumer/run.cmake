# Builds the consumer project one way and runs it; a ctest of picturebook's own build.
#   cmake -DWAY=find_package|add_subdirectory|pkg_config -DSOURCE=... -DBINARY=... [-DPREFIX=...]
#         [-DLIBDIR=...] [-DCXX=...] [-DCMAKE_CXX_FLAGS=...] [-DCMAKE_CXX_FLAGS_CONFIG=...]...
#         [-DBUILD_TYPE=...] [-DSHARED=ON] [-DNM=...] [-DARCHIVE=...] -P run.cmake
# find_package finds the package installed in PREFIX (its libraries in LIBDIR); add_subdirectory
# builds picturebook from SOURCE inside the consumer's build, as a shared library with SHARED;
# pkg_config compiles the example alone, by the compiler with the flags, C++20 and what pkg-config
# says of the package installed in PREFIX (its LIBDIR/pkgconfig, before the folders of the
# environment's PKG_CONFIG_PATH, where its dependencies may be). NM, the build's nm, reads
# what the shared objects export (symbols.cmake), and ARCHIVE, picturebook's own build's static
# library, what they are to export of it.
set(consumer ${SOURCE}/tests/consumer)
include(${consumer}/symbols.cmake)

# The flags of the build that tests (CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS,
# CMAKE_SHARED_LINKER_FLAGS, and each of them of the configuration BUILD_TYPE, where given), for
# the consumer's configure, in `flag_args`; those the compiler alone takes, in `compile_flags`
# and `link_flags`.
set(flag_args "")
set(variables "")
foreach(kind CXX_FLAGS EXE_LINKER_FLAGS SHARED_LINKER_FLAGS)
  list(APPEND variables CMAKE_${kind})
  if(BUILD_TYPE)
    string(TOUPPER "${BUILD_TYPE}" config)
    list(APPEND variables CMAKE_${kind}_${config})
  endif()
endforeach()
set(compile_flags "")
set(link_flags "")
foreach(variable ${variables})
  if(DEFINED ${variable})
    list(APPEND flag_args "-D${variable}=${${variable}}")
    separate_arguments(flags UNIX_COMMAND "${${variable}}")
    if(variable MATCHES "^CMAKE_CXX_FLAGS")
      list(APPEND compile_flags ${flags})
    elseif(variable MATCHES "^CMAKE_EXE_LINKER_FLAGS")
      list(APPEND link_flags ${flags})
    endif()
  endif()
endforeach()

# The example README.md shows is this project's source, as written.
file(READ ${SOURCE}/README.md readme)
file(READ ${consumer}/example.cpp example)
string(FIND "${readme}" "```cpp\n${example}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md's example under \"Using the library\" is not tests/consumer/example.cpp as it stands")
endif()

if(WAY STREQUAL "pkg_config")
  # No pkg-config is a failure, not a pass: scripts/deps.sh installs it.
  find_program(PKG_CONFIG pkg-config)
  if(NOT PKG_CONFIG)
    message(FATAL_ERROR "no pkg-config found")
  endif()
  set(path ${PREFIX}/${LIBDIR}/pkgconfig)
  if(DEFINED ENV{PKG_CONFIG_PATH} AND NOT "$ENV{PKG_CONFIG_PATH}" STREQUAL "")
    string(APPEND path ":$ENV{PKG_CONFIG_PATH}")
  endif()
  set(ENV{PKG_CONFIG_PATH} "${path}")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs picturebook RESULT_VARIABLE rc
                  OUTPUT_VARIABLE pc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "pkg-config finds no picturebook in ${PREFIX}/${LIBDIR}/pkgconfig")
  endif()
  message("-- pkg-config --cflags --libs picturebook: ${pc}")
  separate_arguments(pc UNIX_COMMAND "${pc}")
  file(MAKE_DIRECTORY ${BINARY})
  execute_process(COMMAND ${CXX} ${compile_flags} -std=c++20 ${consumer}/example.cpp ${link_flags}
                          -o ${BINARY}/example ${pc}
                  RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "compiling the example with pkg-config's flags failed")
  endif()
else()
  set(args -S ${consumer} -B ${BINARY} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
  if(CXX)
    list(APPEND args -DCMAKE_CXX_COMPILER=${CXX})
  endif()
  list(APPEND args ${flag_args})
  if(SHARED)
    list(APPEND args -DBUILD_SHARED_LIBS=ON)
  endif()
  if(WAY STREQUAL "find_package")
    list(APPEND args -DCMAKE_PREFIX_PATH=${PREFIX} -DPICTUREBOOK_SOURCE=)
  elseif(WAY STREQUAL "add_subdirectory")
    list(APPEND args -DPICTUREBOOK_SOURCE=${SOURCE})
  else()
    message(FATAL_ERROR "WAY is find_package, add_subdirectory or pkg_config")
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
endif()

# pkg-config gives no run path: a shared library installed in PREFIX is found by LD_LIBRARY_PATH.
set(run ${BINARY}/example)
if(WAY STREQUAL "pkg_config")
  set(run ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/${LIBDIR} ${run})
endif()
execute_process(COMMAND ${run} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
if(rc)
  message(FATAL_ERROR "the example exits with ${rc}")
endif()
string(FIND "${out}" "a tap at (650, 300) reaches door_1_door_2_1\nframe 1: music_door\non its own, frame 1: music_door\n" said)
if(said EQUAL -1 OR NOT out MATCHES "no layout module `bedroom.TDor`")
  message(FATAL_ERROR "the example did not print the door's hit area, the cue of the clip played from it, the cue of the door on its own and the error")
endif()
if(WAY STREQUAL "pkg_config")
  return()
endif()
# The library linked into a shared object (the static one too), which a program uses.
execute_process(COMMAND ${BINARY}/plugin_user RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
if(rc OR NOT out STREQUAL "the shared object's tap at (600, 300) reaches door_1_door_2_1\n")
  message(FATAL_ERROR "the program using the shared object exits with ${rc} or did not print the door")
endif()

# Nodes across two copies of the library, the program's and that of a shared object that keeps
# its names inside, as README.md says: each side tells the other's node's kind (node->kind);
# dynamic_cast and typeid take it for a sprite against libstdc++, which compares type information
# by name, and not against libc++, which compares its addresses; with the library shared there
# is one copy, and they do.
execute_process(COMMAND ${BINARY}/kinds_user RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
set(known 1)
if(out MATCHES "^standard library: libc\\+\\+\n" AND NOT SHARED)
  set(known 0)
endif()
set(seen "kind sprite, dynamic_cast ${known}, typeid ${known}")
if(rc OR NOT out MATCHES "^standard library: [^\n]*\nthe program's sprite in the shared object: ${seen}\nthe shared object's sprite in the program: ${seen}\n$")
  message(FATAL_ERROR "the program with a copy of the library and the shared object with another "
          "exit with ${rc} or do not tell each other's sprite as README.md says (${seen})")
endif()

# What the shared objects export: the plugin, and the shared library where the library is one
# (the example above caught its LayoutError, whose type information it exports).
pb_check_symbols(${BINARY}/libplugin.so ${SOURCE}/include/picturebook ${NM} ${ARCHIVE})
if(WAY STREQUAL "find_package")
  set(shared ${PREFIX}/${LIBDIR}/libpicturebook.so)
else()
  set(shared ${BINARY}/picturebook/libpicturebook.so)
endif()
set(loaded ${BINARY}/libplugin.so ${BINARY}/libinlines_O0.so ${BINARY}/libinlines_O2.so)
if(EXISTS ${shared})
  pb_check_symbols(${shared} ${SOURCE}/include/picturebook ${NM} ${ARCHIVE}
                   "typeinfo for pb::LayoutError" "vtable for pb::Node" "pb::create("
                   "pb::Library::Library()")
  list(APPEND loaded ${shared})
elseif(SHARED)
  message(FATAL_ERROR "the library built shared, there is no ${shared}")
endif()
# No unique symbol in the library, static (each of its objects, whichever a shared object links)
# or shared, nor in the consumer's shared objects that are to unload: the plugin, and the one
# built without the library's flags that uses what the headers define (at -O0 and at -O2).
set(libraries ${ARCHIVE})
if(EXISTS ${BINARY}/picturebook/libpicturebook.a)
  list(APPEND libraries ${BINARY}/picturebook/libpicturebook.a)
endif()
pb_check_no_unique(${NM} ${libraries} ${loaded})

# Opened at run time (dlopen) and closed, each goes from the process, as a plugin's host expects.
foreach(object ${loaded})
  execute_process(COMMAND ${BINARY}/unload ${object} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  message("${out}${err}")
  if(rc)
    message(FATAL_ERROR "${object} does not unload after its last dlclose")
  endif()
endforeach()
