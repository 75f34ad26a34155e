# SPDX-License-Identifier: MIT
# The README's C++ and C examples must be the consumer programs that the install test builds:
# each fenced block that follows a line naming examples/consumer/<file> must equal that file
# after its licence line, which a reader who copies the example does not need.
#
# Variables: README, CONSUMER_DIR.
file(READ "${README}" readme)
foreach(file main.cpp main.c)
  string(REPLACE "." "\\." pattern "${file}")
  # The character after the name keeps main.c from matching main.cpp.
  string(REGEX MATCH "examples/consumer/${pattern}[^a-z0-9_.][^\n]*\n+```[a-z+]*\n" head
    "${readme}")
  if(head STREQUAL "")
    message(FATAL_ERROR "the README shows no block for examples/consumer/${file}")
  endif()
  string(FIND "${readme}" "${head}" at)
  string(LENGTH "${head}" head_length)
  math(EXPR body_start "${at} + ${head_length}")
  string(SUBSTRING "${readme}" ${body_start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" 0 ${end} shown)
  file(READ "${CONSUMER_DIR}/${file}" source)
  string(REGEX REPLACE "^(// SPDX-License-Identifier: MIT|/\\* SPDX-License-Identifier: MIT \\*/)\n"
    "" source "${source}")
  if(NOT shown STREQUAL source)
    message(FATAL_ERROR "the README's block for examples/consumer/${file} differs from the file")
  endif()
endforeach()
