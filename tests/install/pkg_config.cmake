# SPDX-License-Identifier: MIT
# pwscramble.pc and pwscramble-static.pc as pkg-config reads them: installed under /usr, their
# flags name none of the system's own directories; installed under another prefix, they name
# that prefix's include and library directories. The prefix is chosen at install time in both
# cases. pwscramble gives -lpwscramble, which the linker takes as the shared library, with and
# without --static (the library has no dependencies of its own); pwscramble-static names the
# static library's file, with and without --static.
#
# Variables: BUILD_DIR, CONFIG, WORK_DIR, PKGCONFIG_DIR (relative to the prefix), PKG_CONFIG.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
foreach(variable IN ITEMS PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR PKG_CONFIG_ALLOW_SYSTEM_CFLAGS
    PKG_CONFIG_ALLOW_SYSTEM_LIBS PKG_CONFIG_SYSTEM_INCLUDE_PATH PKG_CONFIG_SYSTEM_LIBRARY_PATH)
  unset(ENV{${variable}})
endforeach()

# Installs into DESTDIR root with the given prefix; sets cflags, libs and the .pc's prefix.
function(installed_flags root prefix)
  set(ENV{DESTDIR} "${root}")
  run_step("Installing with prefix ${prefix}"
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${CONFIG_OPTION})
  unset(ENV{DESTDIR})
  set(ENV{PKG_CONFIG_PATH} "${root}${prefix}/${PKGCONFIG_DIR}")
  run_step("pkg-config --cflags" COMMAND "${PKG_CONFIG}" --cflags pwscramble
    OUTPUT_VARIABLE out)
  string(STRIP "${out}" out)
  set(cflags "${out}" PARENT_SCOPE)
  run_step("pkg-config --libs" COMMAND "${PKG_CONFIG}" --libs pwscramble OUTPUT_VARIABLE out)
  string(STRIP "${out}" out)
  set(libs "${out}" PARENT_SCOPE)
  run_step("pkg-config --variable=prefix" COMMAND "${PKG_CONFIG}" --variable=prefix pwscramble
    OUTPUT_VARIABLE out)
  string(STRIP "${out}" out)
  set(pc_prefix "${out}" PARENT_SCOPE)
  # The libraries of each module with --static and without; libs_of_<module>[_static].
  foreach(module IN ITEMS pwscramble pwscramble-static)
    foreach(option IN ITEMS "" --static)
      run_step("pkg-config ${option} --libs ${module}"
        COMMAND "${PKG_CONFIG}" ${option} --libs ${module} OUTPUT_VARIABLE out)
      string(STRIP "${out}" out)
      string(REPLACE "--" "_" suffix "${option}")
      set(libs_of_${module}${suffix} "${out}" PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()

installed_flags("${WORK_DIR}/system" /usr)
expect_equal("prefix in the .pc installed under /usr" "${pc_prefix}" "/usr")
expect_equal("pkg-config --cflags under /usr" "${cflags}" "")
if(libs MATCHES "(^| )-[IL]" OR NOT libs MATCHES "(^| )-lpwscramble")
  message(FATAL_ERROR "pkg-config --libs under /usr gave '${libs}'")
endif()
expect_equal("pkg-config --static --libs pwscramble under /usr" "${libs_of_pwscramble_static}"
  "${libs}")
expect_equal("pkg-config --libs pwscramble-static under /usr" "${libs_of_pwscramble-static}"
  "-l:libpwscramble.a")
expect_equal("pkg-config --static --libs pwscramble-static under /usr"
  "${libs_of_pwscramble-static_static}" "-l:libpwscramble.a")

set(other "${WORK_DIR}/opt/pwscramble")
installed_flags("" "${other}")
expect_equal("prefix in the .pc installed under ${other}" "${pc_prefix}" "${other}")
expect_equal("pkg-config --cflags under ${other}" "${cflags}" "-I${other}/include")
if(NOT libs MATCHES "^-L(${other}/[^ ]+) -lpwscramble$")
  message(FATAL_ERROR "pkg-config --libs under ${other} gave '${libs}'")
endif()
set(libdir "${CMAKE_MATCH_1}")
expect_equal("pkg-config --static --libs pwscramble under ${other}"
  "${libs_of_pwscramble_static}" "${libs}")
foreach(suffix IN ITEMS "" _static)
  expect_equal("pkg-config${suffix} --libs pwscramble-static under ${other}"
    "${libs_of_pwscramble-static${suffix}}" "-L${libdir} -l:libpwscramble.a")
endforeach()
