# Installs the build into a fresh prefix, then builds and runs examples/consumer against it:
# through find_package with the shared library and with the static one, and through its Makefile
# and pkg-config. Each consumer program checks
# its own round trip; its printed line must also decode with the installed pwscramble-decode.
#
# Variables: BUILD_DIR, CONFIG, CONSUMER_DIR, WORK_DIR, PKGCONFIG_DIR (relative to the prefix),
# GENERATOR, MAKE_PROGRAM, C_COMPILER, CXX_COMPILER, C_FLAGS, CXX_FLAGS, LINKER_FLAGS,
# MAKE_COMMAND, PKG_CONFIG.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

set(prefix "${WORK_DIR}/prefix")
fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
hex_of("correct-horse\n" password_line_hex)

run_step("Installing the build"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${CONFIG_OPTION})

# Runs the consumer programs in dir; each must succeed and print one line that the installed
# decoder turns back into the consumers' password.
function(run_consumers how dir)
  foreach(program IN LISTS ARGN)
    # The pkg-config build finds the shared library at run time only through the loader's path.
    run_step("${how}: ${program}"
      COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${dir}/${program}"
      OUTPUT_VARIABLE line OUTPUT_HEX line_hex)
    if(NOT line_hex MATCHES "^(3[0-9])+0a$")
      message(FATAL_ERROR "${how}: ${program} printed '${line}', not one line of digits")
    endif()
    if(EXISTS "${prefix}/bin/pwscramble-decode")
      file(WRITE "${dir}/${program}.line" "${line}")
      run_step("${how}: decoding the line of ${program}"
        COMMAND "${prefix}/bin/pwscramble-decode"
        INPUT_FILE "${dir}/${program}.line"
        OUTPUT_HEX password_hex)
      expect_equal("${how}: bytes decoded from the line of ${program}" "${password_hex}"
        "${password_line_hex}")
    endif()
  endforeach()
endfunction()

# find_package, with nothing but CMAKE_PREFIX_PATH to point at the prefix; pwscramble::pwscramble
# is the shared library unless PWSCRAMBLE_USE_STATIC asks for the static one.
foreach(variant IN ITEMS shared static)
  set(cmake_build "${WORK_DIR}/find_package_${variant}")
  set(configure_command "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${cmake_build}"
    -G "${GENERATOR}"
    "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  if(variant STREQUAL "static")
    list(APPEND configure_command "-DPWSCRAMBLE_USE_STATIC=ON")
  endif()
  if(MAKE_PROGRAM)
    list(APPEND configure_command "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  run_step("find_package ${variant}: configuring the consumer" COMMAND ${configure_command})
  # A pwscramble installed elsewhere on the system must not stand in for the one under test.
  file(STRINGS "${cmake_build}/CMakeCache.txt" found REGEX "^pwscramble_DIR:")
  string(REGEX REPLACE "^[^=]*=" "" found "${found}")
  string(FIND "${found}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "find_package used '${found}', not the package under ${prefix}")
  endif()
  run_step("find_package ${variant}: building the consumer"
    COMMAND "${CMAKE_COMMAND}" --build "${cmake_build}" ${CONFIG_OPTION})
  run_consumers("find_package ${variant}" "${cmake_build}" consumer_cxx consumer_c)
  # The shared variant loads libpwscramble.so.1; the static one carries the library inside.
  foreach(program IN ITEMS consumer_cxx consumer_c)
    run_step("find_package ${variant}: libraries of ${program}"
      COMMAND "${READELF}" -d "${cmake_build}/${program}" OUTPUT_VARIABLE dynamic)
    string(FIND "${dynamic}" "[libpwscramble.so.1]" needed)
    if(variant STREQUAL "shared" AND needed EQUAL -1)
      message(FATAL_ERROR "${program} does not load libpwscramble.so.1:\n${dynamic}")
    elseif(variant STREQUAL "static" AND NOT needed EQUAL -1)
      message(FATAL_ERROR "${program} loads libpwscramble.so.1 though it asked for the static library")
    endif()
  endforeach()
endforeach()

# The Makefile with pkg-config, built outside the source tree.
set(make_build "${WORK_DIR}/pkg-config")
file(MAKE_DIRECTORY "${make_build}")
run_step("pkg-config: building the consumer with make"
  COMMAND "${CMAKE_COMMAND}" -E env
    "PKG_CONFIG_PATH=${prefix}/${PKGCONFIG_DIR}"
    "PKG_CONFIG=${PKG_CONFIG}"
    "${MAKE_COMMAND}" -C "${make_build}" -f "${CONSUMER_DIR}/Makefile"
    "srcdir=${CONSUMER_DIR}"
    "CC=${C_COMPILER}"
    "CXX=${CXX_COMPILER}"
    "CFLAGS=${C_FLAGS}"
    "CXXFLAGS=${CXX_FLAGS}"
    "LDFLAGS=${LINKER_FLAGS}")
run_consumers("pkg-config" "${make_build}" consumer_cxx consumer_c)
