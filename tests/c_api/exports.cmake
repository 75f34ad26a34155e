# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# Fails unless the symbols that LIBRARY defines for dynamic linking are exactly the C functions of
# pwscramble.h, each under the version node of the release that added it: no C++ name, nothing of
# the codec's internals, none missing, none at another node.
include(${CMAKE_CURRENT_LIST_DIR}/../support/dynamic_symbols.cmake)
pwscramble_dynamic_symbols(listing ${NM} ${LIBRARY} --defined-only)

set(symbols "")
foreach(versioned IN LISTS listing)
  # Each version node itself is listed as an absolute symbol of its own name.
  if(versioned MATCHES "^PWSCRAMBLE_[0-9.]+(@@?PWSCRAMBLE_[0-9.]+)?$")
    continue()
  endif()
  list(APPEND symbols ${versioned})
endforeach()
list(SORT symbols)
set(expected
  pwscramble_decode@@PWSCRAMBLE_2.0
  pwscramble_encode@@PWSCRAMBLE_2.0
  pwscramble_encode_seeded@@PWSCRAMBLE_2.0
  pwscramble_find_stored@@PWSCRAMBLE_2.1
  pwscramble_is_encoder_form@@PWSCRAMBLE_2.0
  pwscramble_is_sealed@@PWSCRAMBLE_2.1
  pwscramble_strerror@@PWSCRAMBLE_2.0
  pwscramble_version@@PWSCRAMBLE_2.0
  pwscramble_wipe@@PWSCRAMBLE_2.0)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${symbols}\nnot exactly\n  ${expected}")
endif()
