# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix, then builds and runs examples/consumer against it, as
# consumer_steps.cmake describes.
#
# Variables: BUILD_DIR, CONFIG, CONSUMER_DIR, WORK_DIR, LIBDIR and PKGCONFIG_DIR (relative to
# the prefix), GENERATOR, MAKE_PROGRAM, C_COMPILER, CXX_COMPILER, C_FLAGS, CXX_FLAGS,
# LINKER_FLAGS, MAKE_COMMAND, PKG_CONFIG, READELF.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

set(prefix "${WORK_DIR}/prefix")
fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")

run_step("Installing the build"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${CONFIG_OPTION})
build_consumers("${WORK_DIR}" "${prefix}" "${LIBDIR}" "${PKGCONFIG_DIR}"
  "${prefix}/bin/pwscramble-decode")
