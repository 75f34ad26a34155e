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

# Sets var to the entries of file's run path (RUNPATH or RPATH), as the loader splits them at
# colons, an empty entry included; "<none>" when file has none. Needs READELF.
function(run_path_entries file var)
  run_step("readelf -d ${file}" COMMAND "${READELF}" -d "${file}" OUTPUT_VARIABLE dynamic)
  set(entries "<none>")
  if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*: \\[([^\n]*)\\]\n")
    string(REPLACE ":" ";" entries "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_2 STREQUAL "")
      set(entries "")
    endif()
  endif()
  set(${var} "${entries}" PARENT_SCOPE)
endfunction()

# Fails the script when a run path of one of the files has an entry that depends on the current
# folder: an empty one, or one that is neither absolute nor starts with $ORIGIN.
function(expect_safe_run_paths)
  foreach(file IN LISTS ARGN)
    run_path_entries("${file}" entries)
    if(entries STREQUAL "<none>")
      continue()
    endif()
    if(entries STREQUAL "")
      message(FATAL_ERROR "${file}: empty run path, which the loader takes as the current folder")
    endif()
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^(/|\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")
        list(JOIN entries ":" shown)
        message(FATAL_ERROR "${file}: run path '${shown}' has the entry '${entry}', which is "
          "relative to the current folder")
      endif()
    endforeach()
  endforeach()
endfunction()

# Fails the script when one of the files has a run path at all.
function(expect_no_run_path)
  foreach(file IN LISTS ARGN)
    run_path_entries("${file}" entries)
    if(NOT entries STREQUAL "<none>")
      list(JOIN entries ":" shown)
      message(FATAL_ERROR "${file}: run path '${shown}', where the loader's own folders serve")
    endif()
  endforeach()
endfunction()

# Sets var to the ELF files under dir (their first four bytes are 7f 45 4c 46).
function(elf_files dir var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false "${dir}/*")
  set(found "")
  foreach(entry IN LISTS entries)
    if(NOT IS_SYMLINK "${entry}")
      file(READ "${entry}" magic LIMIT 4 HEX)
      if(magic STREQUAL "7f454c46")
        list(APPEND found "${entry}")
      endif()
    endif()
  endforeach()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()
