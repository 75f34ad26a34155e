# SPDX-License-Identifier: MIT
# examples/consumer with this source tree built as part of it through add_subdirectory, as
# FetchContent does, once with the shared library and once with the static one. pwscramble is
# then the library alone, which needs nothing beyond the compilers and CMake: the consumer is
# configured with pkg-config, GoogleTest, Google Benchmark and Python out of reach, and no
# program of pwscramble's may be built. The consumer programs are checked as in
# consumer_steps.cmake; their lines must decode with this build's pwscramble-decode.
#
# Variables: SOURCE_DIR, CONSUMER_DIR, WORK_DIR, CONFIG, GENERATOR, MAKE_PROGRAM, C_COMPILER,
# CXX_COMPILER, C_FLAGS, CXX_FLAGS, LINKER_FLAGS, SANITIZERS, DECODER, READELF.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
# What run_consumers reads.
hex_of("correct-horse\n" password_line_hex)
set(decoder "${DECODER}")

foreach(variant IN ITEMS shared static)
  set(build "${WORK_DIR}/${variant}")
  set(configure_command "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DPWSCRAMBLE_SOURCE_DIR=${SOURCE_DIR}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    # A sanitized library leaves the sanitizers' runtime to the program, as in the outer build.
    "-DPWSCRAMBLE_SANITIZERS=${SANITIZERS}")
  foreach(package IN ITEMS PkgConfig GTest benchmark Python3)
    list(APPEND configure_command "-DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON")
  endforeach()
  if(variant STREQUAL "static")
    list(APPEND configure_command "-DPWSCRAMBLE_USE_STATIC=ON")
  endif()
  if(MAKE_PROGRAM)
    list(APPEND configure_command "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  run_step("add_subdirectory ${variant}: configuring the consumer" COMMAND ${configure_command})
  run_step("add_subdirectory ${variant}: building the consumer"
    COMMAND "${CMAKE_COMMAND}" --build "${build}" ${CONFIG_OPTION})
  file(GLOB programs "${build}/pwscramble/bin/*")
  if(programs)
    message(FATAL_ERROR "add_subdirectory ${variant}: pwscramble's programs were built: ${programs}")
  endif()
  # The consumer's own build of the shared library.
  set(prefix "${build}/pwscramble")
  set(libdir "src/codec")
  run_consumers("add_subdirectory ${variant}" ${variant} "${build}")
endforeach()
