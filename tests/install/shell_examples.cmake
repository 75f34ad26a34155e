# SPDX-License-Identifier: MIT
# The shell examples of the README and the man pages that read a password with `read` keep it
# whole: each says `IFS= read -r`, and each, run as shown with a stored password that has leading
# and trailing blanks, reads that password byte for byte (the `...` of an example prints it).
#
# Variables: WORK_DIR, BIN_DIR (the built programs), ENCODER, DOCUMENTS (the README and the
# man pages' sources).
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
set(password "  padded  ")
file(WRITE "${WORK_DIR}/password.txt" "${password}\n")
foreach(name IN ITEMS stored.txt key.txt)
  run_step("Encoding the password" COMMAND "${ENCODER}" -o "${WORK_DIR}/${name}"
    "${WORK_DIR}/password.txt")
endforeach()
set(ENV{PATH} "${BIN_DIR}:$ENV{PATH}")

set(examples 0)
foreach(document IN LISTS DOCUMENTS)
  file(STRINGS "${document}" lines)
  foreach(line IN LISTS lines)
    # The man pages' escapes, as man shows them.
    string(REPLACE "\\-" "-" line "${line}")
    string(REPLACE "\\(aq" "'" line "${line}")
    string(REPLACE "\\e" "\\" line "${line}")
    if(NOT line MATCHES "(^|[^a-z_])read( -r)? pw")
      continue()
    endif()
    if(NOT line MATCHES "IFS= read -r pw")
      message(FATAL_ERROR "${document}: an example reads a password without IFS=, which drops "
        "its leading and trailing blanks: ${line}")
    endif()
    string(REGEX REPLACE "^[ `]*\\$ " "" command "${line}")
    string(REGEX REPLACE "`[^`]*$" "" command "${command}")
    string(REPLACE "..." "printf \"[%s]\\n\" \"$pw\"" command "${command}")
    run_step("${document}: ${command}" COMMAND sh -c "${command}" WORKING_DIRECTORY "${WORK_DIR}"
      OUTPUT_HEX read_hex)
    hex_of("[${password}]\n" expected_hex)
    expect_equal("what the example of ${document} read (${command})" "${read_hex}"
      "${expected_hex}")
    math(EXPR examples "${examples} + 1")
  endforeach()
endforeach()
if(examples EQUAL 0)
  message(FATAL_ERROR "no example reads a password with read in ${DOCUMENTS}")
endif()
