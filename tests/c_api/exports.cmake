# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# Fails unless the symbols that LIBRARY defines for dynamic linking are exactly the C functions of
# pwscramble.h, every one under the version PWSCRAMBLE_2.0: no C++ name, nothing of the codec's
# internals, none missing.
include(${CMAKE_CURRENT_LIST_DIR}/../support/dynamic_symbols.cmake)
pwscramble_dynamic_symbols(listing ${NM} ${LIBRARY} --defined-only)
set(symbols "")
foreach(versioned IN LISTS listing)
  string(REGEX REPLACE "@.*$" "" symbol "${versioned}")
  # The version node itself is listed as an absolute symbol of its own name.
  if(symbol STREQUAL "PWSCRAMBLE_2.0")
    continue()
  endif()
  list(APPEND symbols ${symbol})
  if(NOT versioned MATCHES "@@PWSCRAMBLE_2\\.0$")
    message(SEND_ERROR "${LIBRARY} exports ${versioned} without the version PWSCRAMBLE_2.0")
  endif()
endforeach()
list(SORT symbols)
set(expected pwscramble_decode pwscramble_encode pwscramble_encode_seeded
  pwscramble_is_encoder_form pwscramble_strerror pwscramble_version pwscramble_wipe)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${symbols}\nnot exactly\n  ${expected}")
endif()
