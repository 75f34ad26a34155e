# SPDX-License-Identifier: MIT
# Builds examples/consumer against an installed pwscramble and runs it (run with cmake -P, after
# steps.cmake): through find_package with the shared library and with the static one, and through
# its Makefile and pkg-config, again shared and static. Each consumer program checks its own
# round trip; its printed line must also decode with the installed pwscramble-decode, and its
# dynamic section must load libpwscramble.so.2 exactly when it asked for the shared library.
#
# Variables: CONFIG, CONSUMER_DIR, GENERATOR, MAKE_PROGRAM, C_COMPILER, CXX_COMPILER, C_FLAGS,
# CXX_FLAGS, LINKER_FLAGS, MAKE_COMMAND, PKG_CONFIG, READELF.

# build_consumers(<work dir> <prefix> <library directory> <pkg-config directory> <decoder>
#   [RELOCATED])
# The directories are relative to the prefix. RELOCATED: the files were installed for another
# prefix (a package unpacked under a scratch root), so pkg-config is told where the prefix is now.
function(build_consumers work prefix libdir pkgconfig_dir decoder)
  cmake_parse_arguments(PARSE_ARGV 5 arg "RELOCATED" "" "")
  hex_of("correct-horse\n" password_line_hex)
  set(pkg_config "${PKG_CONFIG}")
  if(arg_RELOCATED)
    string(APPEND pkg_config " --define-variable=prefix=${prefix}")
  endif()

  foreach(variant IN ITEMS shared static)
    # find_package, with nothing but CMAKE_PREFIX_PATH to point at the prefix;
    # pwscramble::pwscramble is the shared library unless PWSCRAMBLE_USE_STATIC asks for the
    # static one.
    set(cmake_build "${work}/find_package_${variant}")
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
    run_consumers("find_package ${variant}" ${variant} "${cmake_build}")

    # The Makefile with pkg-config, built outside the source tree: the module pwscramble for the
    # shared library, pwscramble-static for the static one.
    set(make_build "${work}/pkg-config_${variant}")
    set(module pwscramble)
    if(variant STREQUAL "static")
      set(module pwscramble-static)
    endif()
    file(MAKE_DIRECTORY "${make_build}")
    run_step("pkg-config ${variant}: building the consumer with make"
      COMMAND "${CMAKE_COMMAND}" -E env
        "PKG_CONFIG_PATH=${prefix}/${pkgconfig_dir}"
        "PKG_CONFIG=${pkg_config}"
        "${MAKE_COMMAND}" -C "${make_build}" -f "${CONSUMER_DIR}/Makefile"
        "srcdir=${CONSUMER_DIR}"
        "CC=${C_COMPILER}"
        "CXX=${CXX_COMPILER}"
        "CFLAGS=${C_FLAGS}"
        "CXXFLAGS=${CXX_FLAGS}"
        "LDFLAGS=${LINKER_FLAGS}"
        "PWSCRAMBLE_MODULE=${module}")
    run_consumers("pkg-config ${variant}" ${variant} "${make_build}")
  endforeach()
endfunction()

# Runs the consumer programs in dir; each must succeed and print one line that the installed
# decoder turns back into the consumers' password. Reads prefix, libdir, decoder and
# password_line_hex of build_consumers.
function(run_consumers how variant dir)
  foreach(program IN ITEMS consumer_cxx consumer_c)
    # A program that links the shared library finds it at run time through the loader's path.
    run_step("${how}: ${program}"
      COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${libdir}" "${dir}/${program}"
      OUTPUT_VARIABLE line OUTPUT_HEX line_hex)
    if(NOT line_hex MATCHES "^(3[0-9])+0a$")
      message(FATAL_ERROR "${how}: ${program} printed '${line}', not one line of digits")
    endif()
    file(WRITE "${dir}/${program}.line" "${line}")
    run_step("${how}: decoding the line of ${program}"
      COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${libdir}" "${decoder}"
      INPUT_FILE "${dir}/${program}.line"
      OUTPUT_HEX password_hex)
    expect_equal("${how}: bytes decoded from the line of ${program}" "${password_hex}"
      "${password_line_hex}")
    # The shared variant loads libpwscramble.so.2; the static one carries the library inside.
    run_step("${how}: libraries of ${program}"
      COMMAND "${READELF}" -d "${dir}/${program}" OUTPUT_VARIABLE dynamic)
    string(FIND "${dynamic}" "[libpwscramble.so.2]" needed)
    if(variant STREQUAL "shared" AND needed EQUAL -1)
      message(FATAL_ERROR "${how}: ${program} does not load libpwscramble.so.2:\n${dynamic}")
    elseif(variant STREQUAL "static" AND NOT needed EQUAL -1)
      message(FATAL_ERROR "${how}: ${program} loads libpwscramble.so.2 though it asked for the "
        "static library")
    endif()
  endforeach()
endfunction()
