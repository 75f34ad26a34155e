# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# Fails unless every symbol that LIBRARY defines for dynamic linking is a pwscramble_ function or
# a C++ symbol of namespace pwscramble, every one under the version PWSCRAMBLE_1.0; the whole
# public interface is among them, and none of the codec's internal operations. The names are
# compared in their Itanium mangling, as GNU nm and llvm-nm list them alike.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(symbols "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" versioned "${line}")
  string(REGEX REPLACE "@.*$" "" symbol "${versioned}")
  # The version node itself is listed as an absolute symbol of its own name.
  if(symbol STREQUAL "PWSCRAMBLE_1.0")
    continue()
  endif()
  list(APPEND symbols ${symbol})
  if(NOT versioned MATCHES "@@PWSCRAMBLE_1\\.0$")
    message(SEND_ERROR "${LIBRARY} exports ${versioned} without the version PWSCRAMBLE_1.0")
  endif()
  # A name in namespace pwscramble, a const member function's included.
  if(NOT symbol MATCHES "^pwscramble_" AND NOT symbol MATCHES "^_ZNK?10pwscramble")
    message(SEND_ERROR "${LIBRARY} exports ${symbol}, which is neither pwscramble_ nor pwscramble::")
  endif()
endforeach()

# The C functions, and the C++ functions and destructors (complete-object, D1) of pwscramble.hpp.
foreach(name IN ITEMS pwscramble_encode pwscramble_encode_seeded pwscramble_decode
    pwscramble_strerror pwscramble_version
    _ZN10pwscramble6EncodeE _ZN10pwscramble12EncodeSeededE _ZN10pwscramble6DecodeE
    _ZN10pwscramble13IsEncoderFormE _ZN10pwscramble7VersionEv
    _ZN10pwscramble11EncodedTextD1Ev _ZN10pwscramble8PasswordD1Ev)
  set(found FALSE)
  foreach(symbol IN LISTS symbols)
    string(FIND "${symbol}" "${name}" at)
    if(symbol STREQUAL name OR (name MATCHES "^_Z" AND at EQUAL 0))
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(SEND_ERROR "${LIBRARY} does not export ${name}")
  endif()
endforeach()

# The format-level operations stay inside the library.
foreach(name IN ITEMS ShortText SecretText ScrambleForward ScrambleInverse EncodePasswordInto
    ParseTriple DecodeChecked DecodePassword)
  string(LENGTH "${name}" length)
  foreach(symbol IN LISTS symbols)
    string(FIND "${symbol}" "10pwscramble${length}${name}" at)
    if(NOT at EQUAL -1)
      message(SEND_ERROR "${LIBRARY} exports the internal ${symbol}")
    endif()
  endforeach()
endforeach()
