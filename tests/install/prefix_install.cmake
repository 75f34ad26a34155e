# SPDX-License-Identifier: MIT
# An install under a prefix whose library folder the loader does not search runs as it lands:
# every program started from there with an empty environment finds libpwscramble.so.2 through
# its run path, which holds no entry that depends on the current folder. An install into /usr
# carries no run path at all.
#
# Variables: BUILD_DIR, CONFIG, WORK_DIR, READELF.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run_step("Installing the build under ${prefix}"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${CONFIG_OPTION})
elf_files("${prefix}" installed)
expect_safe_run_paths(${installed})

set(bin "${prefix}/bin")
run_step("pwscramble from the prefix" COMMAND env -i "${bin}/pwscramble" " okay."
  OUTPUT_HEX output_hex)
hex_of("testing:  okay.\r\n" verdict_hex)
if(NOT output_hex MATCHES "^(3[0-9])+0d0a${verdict_hex}$")
  message(FATAL_ERROR "pwscramble from the prefix printed ${output_hex}")
endif()
file(WRITE "${WORK_DIR}/passwords.txt" "okay.\n")
run_step("pwscramble-encode from the prefix" COMMAND env -i "${bin}/pwscramble-encode"
  INPUT_FILE "${WORK_DIR}/passwords.txt" OUTPUT_VARIABLE encoded)
file(WRITE "${WORK_DIR}/stored.txt" "${encoded}")
hex_of("okay.\n" expected_hex)
run_step("pwscramble-decode from the prefix" COMMAND env -i "${bin}/pwscramble-decode"
  INPUT_FILE "${WORK_DIR}/stored.txt" OUTPUT_HEX decoded_hex)
expect_equal("bytes decoded by pwscramble-decode from the prefix" "${decoded_hex}"
  "${expected_hex}")
run_step("pwscramble-exec from the prefix"
  COMMAND env -i "${bin}/pwscramble-exec" "--stdin=${WORK_DIR}/stored.txt" -- /bin/cat
  OUTPUT_HEX handed_hex)
expect_equal("bytes that pwscramble-exec from the prefix handed to cat" "${handed_hex}"
  "${expected_hex}")

# Into /usr, under a scratch DESTDIR.
set(root "${WORK_DIR}/root")
set(ENV{DESTDIR} "${root}")
run_step("Installing the build into /usr under DESTDIR"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr ${CONFIG_OPTION})
unset(ENV{DESTDIR})
elf_files("${root}" installed)
if(NOT installed MATCHES "/usr/bin/pwscramble-decode(;|$)")
  message(FATAL_ERROR "the install into /usr has no usr/bin/pwscramble-decode: ${installed}")
endif()
expect_no_run_path(${installed})
