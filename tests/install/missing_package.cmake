# SPDX-License-Identifier: MIT
# Configuring where libbsd's pkg-config file cannot be found stops with a message that names the
# Debian package to install, libbsd-dev; and a configure run without a build type says that it
# builds Release.
#
# Variables: SOURCE_DIR, WORK_DIR, GENERATOR, MAKE_PROGRAM, C_COMPILER, CXX_COMPILER.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(empty "${WORK_DIR}/no_pkgconfig_files")
file(MAKE_DIRECTORY "${empty}")
set(ENV{PKG_CONFIG_LIBDIR} "${empty}")
unset(ENV{PKG_CONFIG_PATH})
set(command "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
  "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  -DPWSCRAMBLE_BUILD_TESTS=OFF -DPWSCRAMBLE_BUILD_BENCHMARKS=OFF -DPWSCRAMBLE_BUILD_PYTHON=OFF)
if(MAKE_PROGRAM)
  list(APPEND command "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "configure without libbsd's pkg-config file succeeded:\n${out}${err}")
endif()
if(NOT err MATCHES "install the Debian package[ \n]+libbsd-dev")
  message(FATAL_ERROR "configure without libbsd does not name libbsd-dev:\n${out}${err}")
endif()
if(NOT out MATCHES "No build type given: building Release")
  message(FATAL_ERROR "configure without a build type does not say it builds Release:\n${out}")
endif()
