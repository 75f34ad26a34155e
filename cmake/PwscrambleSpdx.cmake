# SPDX-License-Identifier: MIT
# The licence line at the top of every tracked source, header, CMake file and script: C and C++
# files, CMake files and templates, shell scripts and other files that start with #!, the
# Makefile, the linker version script and Python files. Fuzz corpora and the templates of other
# files are left out. The line comes first, after a #! line where there is one, in the file's comment
# syntax: "/* ... */" where the file starts with a C comment, "// ..." in other C and C++ files,
# "# ..." elsewhere.
#
#   cmake -DSOURCE_DIR=<top of a git checkout> -DGIT=git -DMODE=check -P cmake/PwscrambleSpdx.cmake
#
# MODE=check fails, naming each file, when one lacks the line; MODE=add puts it into those.
cmake_minimum_required(VERSION 3.25)
set(spdx "SPDX-License-Identifier: MIT")

execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ls-files
  RESULT_VARIABLE status
  OUTPUT_VARIABLE tracked
  ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files in ${SOURCE_DIR} failed (status ${status}): ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" tracked "${tracked}")

set(missing "")
foreach(name IN LISTS tracked)
  set(path "${SOURCE_DIR}/${name}")
  if(name MATCHES "^fuzz/corpus/" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    continue()
  endif()
  file(READ "${path}" head LIMIT 4096)
  # An empty file (a marker such as py.typed) holds nothing to license.
  if(head STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^[^\n]*" first "${head}")
  if(name MATCHES "\\.(c|cpp|h|hpp|h\\.in|map)$")
    if(first MATCHES "^/\\*")
      set(line "/* ${spdx} */")
    else()
      set(line "// ${spdx}")
    endif()
  elseif(name MATCHES "(^|/)(CMakeLists\\.txt|Makefile)$"
      OR name MATCHES "\\.(cmake|cmake\\.in|sh|py|pyi)$" OR first MATCHES "^#!")
    set(line "# ${spdx}")
  else()
    continue()
  endif()

  # The line's place: first, or second after #!.
  set(at 0)
  if(first MATCHES "^#!")
    set(at 1)
  endif()
  if(at EQUAL 1)
    string(REGEX MATCH "^[^\n]*\n([^\n]*)" ignored "${head}")
    set(present "${CMAKE_MATCH_1}")
  else()
    set(present "${first}")
  endif()
  if(present STREQUAL line)
    continue()
  endif()

  if(MODE STREQUAL "add")
    file(READ "${path}" text)
    if(at EQUAL 1)
      string(FIND "${text}" "\n" end)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" 0 ${end} shebang)
      string(SUBSTRING "${text}" ${end} -1 rest)
      file(WRITE "${path}" "${shebang}${line}\n${rest}")
    else()
      file(WRITE "${path}" "${line}\n${text}")
    endif()
  else()
    list(APPEND missing "${name}")
  endif()
endforeach()

if(missing)
  list(LENGTH missing count)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${count} files lack the line '${spdx}' at the top "
    "(cmake -DSOURCE_DIR=. -DGIT=git -DMODE=add -P cmake/PwscrambleSpdx.cmake adds it):\n"
    "  ${missing}")
endif()
