# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# Fails unless the symbols that LIBRARY defines for dynamic linking are exactly the C functions of
# pwscramble.h, each under the version node of the minor version that brought it
# (PWSCRAMBLE_2.0, or PWSCRAMBLE_2.1 for what came with 2.1.0): no C++ name, nothing of the
# codec's internals, none missing.
include(${CMAKE_CURRENT_LIST_DIR}/../support/dynamic_symbols.cmake)
pwscramble_dynamic_symbols(listing ${NM} ${LIBRARY} --defined-only)
set(since_2_1 pwscramble_is_sealed)
set(symbols "")
foreach(versioned IN LISTS listing)
  string(REGEX REPLACE "@.*$" "" symbol "${versioned}")
  # Each version node is listed as an absolute symbol of its own name.
  if(symbol STREQUAL "PWSCRAMBLE_2.0" OR symbol STREQUAL "PWSCRAMBLE_2.1")
    continue()
  endif()
  list(APPEND symbols ${symbol})
  set(node 2.0)
  if(symbol IN_LIST since_2_1)
    set(node 2.1)
  endif()
  string(REPLACE "." "\\." node_pattern "${node}")
  if(NOT versioned MATCHES "@@PWSCRAMBLE_${node_pattern}$")
    message(SEND_ERROR "${LIBRARY} exports ${versioned} without the version PWSCRAMBLE_${node}")
  endif()
endforeach()
list(SORT symbols)
set(expected pwscramble_decode pwscramble_encode pwscramble_encode_seeded
  pwscramble_is_encoder_form pwscramble_is_sealed pwscramble_strerror pwscramble_version
  pwscramble_wipe)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${symbols}\nnot exactly\n  ${expected}")
endif()
