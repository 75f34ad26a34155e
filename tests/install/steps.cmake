# SPDX-License-Identifier: MIT
# Helpers for the install and package test scripts (run with cmake -P).
# The scripts get the policies of the project's CMake: lists keep their empty elements.
cmake_minimum_required(VERSION 3.25)

# The scripts choose every destination themselves; a DESTDIR from the calling environment would
# send the installs elsewhere.
unset(ENV{DESTDIR})

# The configuration to install and package; a build without a build type has none to name.
set(CONFIG_OPTION "")
set(CPACK_CONFIG_OPTION "")
if(NOT "${CONFIG}" STREQUAL "")
  set(CONFIG_OPTION --config "${CONFIG}")
  set(CPACK_CONFIG_OPTION -C "${CONFIG}")
endif()

# Runs a command; on failure ends the script with the command, its status and its output.
# Standard output goes through a file, because execute_process would turn CR LF into LF:
# OUTPUT_VARIABLE <var> returns it as text (line ends as LF), OUTPUT_HEX <var> as its exact
# bytes in lowercase hexadecimal. Scratch files go to STEP_DIR.
function(run_step description)
  cmake_parse_arguments(PARSE_ARGV 1 step ""
    "OUTPUT_VARIABLE;OUTPUT_HEX;INPUT_FILE;WORKING_DIRECTORY" "COMMAND")
  set(extra "")
  if(step_INPUT_FILE)
    list(APPEND extra INPUT_FILE "${step_INPUT_FILE}")
  endif()
  if(step_WORKING_DIRECTORY)
    list(APPEND extra WORKING_DIRECTORY "${step_WORKING_DIRECTORY}")
  endif()
  set(stdout_file "${STEP_DIR}/step.stdout")
  execute_process(COMMAND ${step_COMMAND}
    ${extra}
    RESULT_VARIABLE status
    OUTPUT_FILE "${stdout_file}"
    ERROR_VARIABLE err)
  file(READ "${stdout_file}" out)
  if(NOT status EQUAL 0)
    list(JOIN step_COMMAND " " shown)
    message(FATAL_ERROR "${description} failed (status ${status}):\n  ${shown}\n"
      "--- stdout\n${out}\n--- stderr\n${err}")
  endif()
  if(step_OUTPUT_VARIABLE)
    set(${step_OUTPUT_VARIABLE} "${out}" PARENT_SCOPE)
  endif()
  if(step_OUTPUT_HEX)
    file(READ "${stdout_file}" hex HEX)
    set(${step_OUTPUT_HEX} "${hex}" PARENT_SCOPE)
  endif()
endfunction()

# The bytes of text in lowercase hexadecimal, as run_step's OUTPUT_HEX gives them.
function(hex_of text var)
  file(WRITE "${STEP_DIR}/step.hex" "${text}")
  file(READ "${STEP_DIR}/step.hex" hex HEX)
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

# Fails the script unless actual equals expected, showing both with their bytes made visible.
function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    string(REPLACE "\r" "\\r" actual_shown "${actual}")
    string(REPLACE "\n" "\\n" actual_shown "${actual_shown}")
    string(REPLACE "\r" "\\r" expected_shown "${expected}")
    string(REPLACE "\n" "\\n" expected_shown "${expected_shown}")
    message(FATAL_ERROR "${what}:\n  got      '${actual_shown}'\n  expected '${expected_shown}'")
  endif()
endfunction()

# Starts with an empty directory.
function(fresh_directory dir)
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
endfunction()

# Sets var to the command that configures a release build of source in build for packaging,
# with the outer build's generator and compilers (GENERATOR, MAKE_PROGRAM, C_COMPILER,
# CXX_COMPILER) and without tests or benchmarks; further -D options follow as ARGN.
function(packaging_configure_command source build var)
  set(command "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release
    -DPWSCRAMBLE_BUILD_TESTS=OFF
    -DPWSCRAMBLE_BUILD_BENCHMARKS=OFF
    "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    ${ARGN})
  if(MAKE_PROGRAM)
    list(APPEND command "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  # The Python module as in the outer build (PYTHON_PACKAGE), for its interpreter (PYTHON).
  if(DEFINED PYTHON_PACKAGE)
    list(APPEND command "-DPWSCRAMBLE_BUILD_PYTHON=${PYTHON_PACKAGE}")
  endif()
  if(PYTHON)
    list(APPEND command "-DPython3_EXECUTABLE=${PYTHON}")
  endif()
  set(${var} "${command}" PARENT_SCOPE)
endfunction()
