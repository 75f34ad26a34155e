cmake_minimum_required(VERSION 3.21)
# Fails unless every symbol that LIBRARY defines for dynamic linking is a pwscramble_ function or
# a C++ symbol of namespace pwscramble, every one under the version PWSCRAMBLE_1.0; the whole
# public interface is among them, and none of the codec's internal operations.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" versioned "${line}")
  # The version node itself is listed as an absolute symbol of its own name.
  if(versioned STREQUAL "PWSCRAMBLE_1.0")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  if(NOT versioned MATCHES "@@PWSCRAMBLE_1\\.0$")
    message(SEND_ERROR "${LIBRARY} exports ${versioned} without the version PWSCRAMBLE_1.0")
  endif()
  string(REGEX REPLACE "@.*$" "" symbol "${versioned}")
  # Itanium mangling of a name in namespace pwscramble, a const member function's included.
  if(NOT symbol MATCHES "^pwscramble_" AND NOT symbol MATCHES "^_ZNK?10pwscramble")
    message(SEND_ERROR "${LIBRARY} exports ${symbol}, which is neither pwscramble_ nor pwscramble::")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()

execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
  OUTPUT_VARIABLE demangled RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} --demangle failed on ${LIBRARY}")
endif()
foreach(name IN ITEMS pwscramble_encode@@ pwscramble_encode_seeded@@ pwscramble_decode@@
    pwscramble_strerror@@ pwscramble_version@@
    "pwscramble::Encode(" "pwscramble::EncodeSeeded(" "pwscramble::Decode("
    "pwscramble::IsEncoderForm(" "pwscramble::Version()"
    "pwscramble::EncodedText::~EncodedText()" "pwscramble::Password::~Password()")
  string(FIND "${demangled}" " ${name}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${LIBRARY} does not export ${name}")
  endif()
endforeach()
foreach(name IN ITEMS ShortText ScrambleForward ScrambleInverse EncodePasswordInto ParseTriple
    DecodeChecked DecodePassword)
  string(FIND "${demangled}" "pwscramble::${name}" at)
  if(NOT at EQUAL -1)
    message(SEND_ERROR "${LIBRARY} exports the internal pwscramble::${name}")
  endif()
endforeach()
