# SPDX-License-Identifier: MIT
# pwscramble's report of a failed write, `Runtime error 28 at AAAAAAAA.`, resolves with
# `addr2line -e pwscramble 0xAAAAAAAA` to the source line after the failed output statement:
# started without a password and with standard output on /dev/full, that is the statement after
# the check of the blank-password message.
#
# Variables: WORK_DIR, PROGRAM (a pwscramble), ADDR2LINE, SOURCE (src/tool/tool.cpp).
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
file(STRINGS "${SOURCE}" lines)
set(number 0)
set(state message)
set(expected "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(state STREQUAL "message" AND line MATCHES "kBlankPasswordMessage\\);")
    set(state check)
  elseif(state STREQUAL "check" AND line MATCHES "CheckOutput\\(\\);")
    set(state next)
  elseif(state STREQUAL "next" AND line MATCHES "[^ ]")
    set(expected ${number})
    break()
  endif()
endforeach()
if(expected STREQUAL "")
  message(FATAL_ERROR "${SOURCE} has no check of the blank-password message")
endif()

execute_process(COMMAND sh -c "exec \"$0\" > /dev/full" "${PROGRAM}"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 28 OR NOT err MATCHES "^Runtime error 28 at ([0-9A-F]+)\\.\r?\n$")
  message(FATAL_ERROR "pwscramble > /dev/full: status ${status}, standard error '${err}'")
endif()
set(address "0x${CMAKE_MATCH_1}")
execute_process(COMMAND "${ADDR2LINE}" -e "${PROGRAM}" ${address}
  RESULT_VARIABLE status OUTPUT_VARIABLE place ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT place MATCHES "(^|/)src/tool/tool\\.cpp:${expected}( |\n)")
  message(FATAL_ERROR "addr2line -e ${PROGRAM} ${address} gave '${place}${err}', not "
    "src/tool/tool.cpp:${expected}")
endif()
