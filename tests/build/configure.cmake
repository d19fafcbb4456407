# What the scripts here that configure a folder of their own share (included): the arguments
# after --, in `args`; ENV (VAR=VALUE|..., --unset=VAR among them), the environment each
# configuration runs in, in `env`; what configures FOLDER and what requires that it stopped; and
# what makes it a folder configured before, as a builder's is: SETUP (the arguments, `|` between
# them), TIMES times, in the environment SETUP_ENV, each to go through.
set(args "")
set(at 0)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(n RANGE ${last})
  if(at)
    list(APPEND args "${CMAKE_ARGV${n}}")
  elseif("${CMAKE_ARGV${n}}" STREQUAL "--")
    set(at 1)
  endif()
endforeach()
string(REPLACE "|" ";" env "${ENV}")
string(REPLACE "|" ";" setup "${SETUP}")
string(REPLACE "|" ";" setup_env "${SETUP_ENV}")

# Configures FOLDER with ARGS and ARGN in the environment ENV and `extra_env`; the output, its
# errors after it, in `out`, and whether it failed in `failed`.
function(pb_configure extra_env)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${extra_env}
                          ${CMAKE_COMMAND} ${args} ${ARGN} -B ${FOLDER}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out "${out}${err}" PARENT_SCOPE)
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# Requires that the last configuration stopped saying SAYS; the message as one line, however
# CMake wrapped it, in `said`.
function(pb_stopped what)
  if(NOT failed OR out MATCHES "Generating done")
    message(FATAL_ERROR "The configuration ${what}went through, where it was to stop:\n${out}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " said "${out}")
  if(NOT said MATCHES "${SAYS}")
    message(FATAL_ERROR "The configuration ${what}stopped without saying ${SAYS}:\n${out}")
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()

# Requires that the last configuration, WHAT, went through.
function(pb_went_through what)
  if(failed OR NOT out MATCHES "Generating done")
    message(FATAL_ERROR "Configured ${what}, it did not go through:\n${out}")
  endif()
endfunction()

# FOLDER emptied, then configured with SETUP, TIMES times, each going through.
function(pb_fresh)
  file(REMOVE_RECURSE ${FOLDER})
  if(NOT TIMES)
    return()
  endif()
  foreach(n RANGE 1 ${TIMES})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${setup_env} ${CMAKE_COMMAND} ${setup} -B ${FOLDER}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(out "${out}${err}")
    pb_went_through("before (${n} of ${TIMES}) with ${setup}")
  endforeach()
endfunction()
