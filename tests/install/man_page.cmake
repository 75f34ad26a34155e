# SPDX-License-Identifier: MIT
# Fails when groff reports anything about a man page: every warning enabled, output discarded.
#
# Variables: GROFF, PAGE.
execute_process(COMMAND "${GROFF}" -ww -z -man "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${out}${err}")
endif()
