# Builds the Debian package into a fresh directory, checks its control fields and that it holds
# exactly the files `cmake --install` puts under the prefix, then unpacks it and runs the
# programs from the unpacked tree.
#
# Variables: BUILD_DIR, CONFIG, WORK_DIR, CPACK, DPKG_DEB, VERSION, MAINTAINER, SUMMARY.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")

run_step("cpack -G DEB"
  COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB ${CPACK_CONFIG_OPTION}
    -B "${WORK_DIR}/package")
file(GLOB packages "${WORK_DIR}/package/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one: ${packages}")
endif()
set(deb "${packages}")
get_filename_component(deb_name "${deb}" NAME)
if(NOT deb_name MATCHES "^pwscramble_${VERSION}-1_[a-z0-9]+\\.deb$")
  message(FATAL_ERROR "package file name '${deb_name}' is not pwscramble_${VERSION}-1_ARCH.deb")
endif()

# Control fields.
run_step("dpkg-deb -I" COMMAND "${DPKG_DEB}" -I "${deb}")
function(expect_field field expected)
  run_step("dpkg-deb -f ${field}" COMMAND "${DPKG_DEB}" -f "${deb}" "${field}"
    OUTPUT_VARIABLE value)
  string(STRIP "${value}" value)
  expect_equal("control field ${field}" "${value}" "${expected}")
endfunction()
expect_field(Package pwscramble)
expect_field(Version "${VERSION}-1")
expect_field(Section utils)
expect_field(Maintainer "${MAINTAINER}")
run_step("dpkg-deb -f Depends" COMMAND "${DPKG_DEB}" -f "${deb}" Depends OUTPUT_VARIABLE depends)
if(NOT depends MATCHES "(^|, )libc6 \\(>= [0-9.]+\\)")
  message(FATAL_ERROR "Depends '${depends}' does not name libc6 with a version")
endif()
run_step("dpkg-deb -f Description" COMMAND "${DPKG_DEB}" -f "${deb}" Description
  OUTPUT_VARIABLE description)
string(REGEX MATCH "^[^\n]*" summary_line "${description}")
expect_equal("first line of Description" "${summary_line}" "${SUMMARY}")
if(NOT description MATCHES "\n [^\n]*not encryption")
  message(FATAL_ERROR "the long Description does not warn that this is not encryption")
endif()

# Every file in the package belongs to root.
run_step("dpkg-deb -c" COMMAND "${DPKG_DEB}" -c "${deb}" OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^[^ ]+ root/root ")
    message(FATAL_ERROR "package entry not owned by root/root: ${entry}")
  endif()
endforeach()

# The package holds what an install puts under the prefix: the same names, no more, no fewer.
set(installed "${WORK_DIR}/installed")
run_step("Installing the build"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${installed}" ${CONFIG_OPTION})
set(root "${WORK_DIR}/root")
run_step("dpkg-deb -x" COMMAND "${DPKG_DEB}" -x "${deb}" "${root}")
file(GLOB_RECURSE installed_files LIST_DIRECTORIES false RELATIVE "${installed}"
  "${installed}/*")
file(GLOB_RECURSE packaged_files LIST_DIRECTORIES false RELATIVE "${root}/usr" "${root}/*")
list(SORT installed_files)
list(SORT packaged_files)
list(JOIN installed_files "\n" installed_list)
list(JOIN packaged_files "\n" packaged_list)
expect_equal("files in the package under /usr" "${packaged_list}" "${installed_list}")
set(needed_files bin/pwscramble bin/pwscramble-decode include/pwscramble/pwscramble.h
  include/pwscramble/pwscramble.hpp include/pwscramble/version.h
  share/man/man1/pwscramble.1.gz share/man/man1/pwscramble-decode.1.gz
  lib/pkgconfig/pwscramble.pc lib/cmake/pwscramble/pwscrambleConfig.cmake)
foreach(needed IN LISTS needed_files)
  if(NOT EXISTS "${root}/usr/${needed}")
    message(FATAL_ERROR "the package lacks usr/${needed}")
  endif()
endforeach()

# The unpacked programs. A blank before the password is a separator, so the password is "okay.".
set(ENV{LD_LIBRARY_PATH} "${root}/usr/lib")
run_step("unpacked pwscramble" COMMAND "${root}/usr/bin/pwscramble" " okay."
  OUTPUT_VARIABLE output OUTPUT_HEX output_hex)
hex_of("testing:  okay.\r\n" verdict_hex)
if(NOT output_hex MATCHES "^((3[0-9])+)0d0a${verdict_hex}$")
  message(FATAL_ERROR "unpacked pwscramble printed '${output}' (${output_hex})")
endif()
string(LENGTH "${CMAKE_MATCH_1}" hex_digits)
math(EXPR digits "${hex_digits} / 2")
expect_equal("digits for a password of 5 bytes" "${digits}" "24")
# The stored line as pwscramble printed it, CR LF included.
string(REGEX MATCH "^[0-9]+" line "${output}")
file(WRITE "${WORK_DIR}/stored.txt" "${line}\r\n")
run_step("unpacked pwscramble-decode" COMMAND "${root}/usr/bin/pwscramble-decode"
  INPUT_FILE "${WORK_DIR}/stored.txt" OUTPUT_HEX password_hex)
hex_of("okay.\n" expected_hex)
expect_equal("bytes decoded by the unpacked pwscramble-decode" "${password_hex}" "${expected_hex}")
