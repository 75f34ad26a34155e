cmake_minimum_required(VERSION 3.25)
# Fails unless every symbol that LIBRARY defines for dynamic linking is a pwscramble_ function,
# and the five functions of pwscramble.h are all among them.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" symbol "${line}")
  list(APPEND exported ${symbol})
  if(NOT symbol MATCHES "^pwscramble_")
    message(SEND_ERROR "${LIBRARY} exports ${symbol}")
  endif()
endforeach()
foreach(function IN ITEMS pwscramble_encode pwscramble_encode_seeded pwscramble_decode
    pwscramble_decode_n pwscramble_strerror)
  if(NOT function IN_LIST exported)
    message(SEND_ERROR "${LIBRARY} does not export ${function}")
  endif()
endforeach()
