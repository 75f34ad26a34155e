# SPDX-License-Identifier: MIT
# The dynamic symbols of an ELF file, for the scripts that check what a library or program takes
# from elsewhere or offers to others: pwscramble_dynamic_symbols(OUT NM FILE KIND) sets OUT to
# the names as nm lists them, with their versions (name@VERSION, name@@VERSION, or a bare name),
# of the undefined symbols when KIND is --undefined-only and of the defined ones when it is
# --defined-only.
function(pwscramble_dynamic_symbols out nm file kind)
  execute_process(COMMAND ${nm} -D ${kind} --format=posix ${file}
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${nm} failed on ${file}")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(symbols "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[^ ]+" symbol "${line}")
    list(APPEND symbols ${symbol})
  endforeach()
  set(${out} ${symbols} PARENT_SCOPE)
endfunction()
