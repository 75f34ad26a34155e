# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# Fails unless every symbol that LIBRARY takes from elsewhere is one of the few the library may
# use: memory and string functions, explicit_bzero, getrandom and errno, and what the compiler
# and the C library's start files add. So the library can neither allocate (malloc, operator
# new), end the process (exit, abort) nor write to a handle (write, stdio), as its headers say.
include(${CMAKE_CURRENT_LIST_DIR}/../support/dynamic_symbols.cmake)
pwscramble_dynamic_symbols(listing ${NM} ${LIBRARY} --undefined-only)
set(allowed
  memchr memcmp memcpy memmove memset strlen
  # Their checked forms, which fortified builds call.
  __memcpy_chk __memmove_chk __memset_chk
  explicit_bzero __explicit_bzero_chk getrandom __errno_location
  # The stack protector's report of a smashed stack and, where the canary is not kept with the
  # thread (aarch64), the canary itself; what every shared object refers to.
  __stack_chk_fail __stack_chk_guard __cxa_finalize __gmon_start__ _ITM_deregisterTMCloneTable
  _ITM_registerTMCloneTable)
set(imports "")
foreach(versioned IN LISTS listing)
  string(REGEX REPLACE "@.*$" "" symbol "${versioned}")
  list(APPEND imports ${symbol})
  if(NOT symbol IN_LIST allowed)
    message(SEND_ERROR "${LIBRARY} takes ${symbol} from elsewhere")
  endif()
endforeach()
# The listing must be a real one: the library draws its salts from the system.
if(NOT "getrandom" IN_LIST imports)
  list(JOIN listing "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} does not take getrandom; it takes:\n  ${shown}")
endif()
