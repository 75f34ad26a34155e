# SPDX-License-Identifier: MIT
# examples/consumer compiled by clang++ with libc++ (Debian's libc++-dev) against an installed
# pwscramble and its shared library, which the build compiled with another compiler and standard
# library: the C++ interface is a header-only layer over the C functions, so a program may use
# either. Its C++ program must load libc++ and the library, and pass as in consumer_steps.cmake.
# Says "not available here" and passes when clang++ cannot build with libc++.
#
# Variables: BUILD_DIR, CONFIG, CONSUMER_DIR, WORK_DIR, LIBDIR (relative to the prefix),
# GENERATOR, MAKE_PROGRAM, C_COMPILER, CLANGXX, READELF.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
file(WRITE "${WORK_DIR}/probe.cpp" "#include <string>\nint main() { return std::string().size() != 0; }\n")
execute_process(COMMAND "${CLANGXX}" -stdlib=libc++ "${WORK_DIR}/probe.cpp" -o "${WORK_DIR}/probe"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message("${CLANGXX} -stdlib=libc++: not available here")
  return()
endif()

# What run_consumers reads.
set(prefix "${WORK_DIR}/prefix")
set(libdir "${LIBDIR}")
set(decoder "${prefix}/bin/pwscramble-decode")
hex_of("correct-horse\n" password_line_hex)
run_step("Installing the build"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${CONFIG_OPTION})
set(build "${WORK_DIR}/consumer")
set(configure_command "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${build}" -G "${GENERATOR}"
  "-DCMAKE_BUILD_TYPE=${CONFIG}"
  "-DCMAKE_PREFIX_PATH=${prefix}"
  "-DCMAKE_C_COMPILER=${C_COMPILER}"
  "-DCMAKE_CXX_COMPILER=${CLANGXX}"
  "-DCMAKE_CXX_FLAGS=-stdlib=libc++")
if(MAKE_PROGRAM)
  list(APPEND configure_command "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
run_step("libc++: configuring the consumer" COMMAND ${configure_command})
run_step("libc++: building the consumer"
  COMMAND "${CMAKE_COMMAND}" --build "${build}" ${CONFIG_OPTION})
run_step("libc++: libraries of consumer_cxx"
  COMMAND "${READELF}" -d "${build}/consumer_cxx" OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "\\[libc\\+\\+\\.so\\.[0-9]+\\]")
  message(FATAL_ERROR "libc++: consumer_cxx does not load libc++:\n${dynamic}")
endif()
run_consumers("libc++" shared "${build}")
