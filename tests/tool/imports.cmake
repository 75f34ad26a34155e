# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# Fails when PROGRAM, the pwscramble tool, takes from the C library a function that only the line
# programs' code calls: the tool links the code that all the programs share, and its link keeps
# only what the tool reaches, so that the loader looks up no symbol for the options, the line
# writer's terminal test or the diagnostics' error texts at each of its starts.
include(${CMAKE_CURRENT_LIST_DIR}/../support/dynamic_symbols.cmake)
pwscramble_dynamic_symbols(listing ${NM} ${PROGRAM} --undefined-only)
set(unreached getopt_long optarg optind opterr isatty strerror)
set(imports "")
foreach(versioned IN LISTS listing)
  string(REGEX REPLACE "@.*$" "" symbol "${versioned}")
  list(APPEND imports ${symbol})
  if(symbol IN_LIST unreached)
    message(SEND_ERROR "${PROGRAM} takes ${symbol}, which only the line programs call")
  endif()
endforeach()
# The listing must be a real one: the tool writes its line.
if(NOT "write" IN_LIST imports)
  list(JOIN listing "\n  " shown)
  message(FATAL_ERROR "${PROGRAM} does not take write; it takes:\n  ${shown}")
endif()
