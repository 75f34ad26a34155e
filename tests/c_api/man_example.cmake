# SPDX-License-Identifier: MIT
# The first example of a section 3 man page is a program that builds against the library and
# runs: it is taken from the page's EXAMPLES (the first .EX block there, with the page's escapes
# undone), compiled, linked with the static library, and must print one line of digits and
# succeed.
#
# Variables: PAGE, COMPILER, FLAGS (separated by |), INCLUDE_DIR, GENERATED_INCLUDE_DIR, LIBRARY,
# SUFFIX (c or cpp), WORK_DIR, EMULATOR (the command that runs the target's programs, separated
# by |, empty but in a cross build).
string(REPLACE "|" ";" FLAGS "${FLAGS}")
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(READ "${PAGE}" page)
string(FIND "${page}" "\n.SH EXAMPLES\n" examples)
if(examples EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no EXAMPLES section")
endif()
string(SUBSTRING "${page}" ${examples} -1 page)
string(FIND "${page}" "\n.EX\n" start)
string(FIND "${page}" "\n.EE\n" end)
if(start EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "${PAGE}: no .EX block in EXAMPLES")
endif()
math(EXPR start "${start} + 5")
math(EXPR length "${end} + 1 - ${start}")
string(SUBSTRING "${page}" ${start} ${length} source)
string(REPLACE "\\-" "-" source "${source}")
string(REPLACE "\\&" "" source "${source}")
string(REPLACE "\\e" "\\" source "${source}")

set(program "${WORK_DIR}/example")
file(WRITE "${program}.${SUFFIX}" "${source}")
execute_process(
  COMMAND "${COMPILER}" ${FLAGS} "-I${INCLUDE_DIR}" "-I${GENERATED_INCLUDE_DIR}"
    "${program}.${SUFFIX}" "${LIBRARY}" -o "${program}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "${PAGE}: the example does not build cleanly:\n${source}\n${out}")
endif()
execute_process(COMMAND ${EMULATOR} "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^([0-9][0-9][0-9])+\n$")
  message(FATAL_ERROR "${PAGE}: the example ended with ${status} and printed '${out}'")
endif()
