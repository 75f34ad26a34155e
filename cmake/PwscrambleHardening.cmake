# SPDX-License-Identifier: MIT
# The hardening that Debian's dpkg-buildflags gives with hardening=+all, for every target of this
# project (programs, libraries, tests and benchmarks alike, so that the tests run what ships):
# fortified C library calls, the stack protector, stack clash protection, control-flow
# protection where the compiler and target have it, and full RELRO. PIE is on for every build.
include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)

foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "PWSCRAMBLE_HAS_C${flag}" c_result)
  string(MAKE_C_IDENTIFIER "PWSCRAMBLE_HAS_CXX${flag}" cxx_result)
  check_c_compiler_flag(${flag} ${c_result})
  check_cxx_compiler_flag(${flag} ${cxx_result})
  if(${c_result} AND ${cxx_result})
    add_compile_options(${flag})
  endif()
endforeach()

# The fortified functions need the optimiser, and a _FORTIFY_SOURCE that the compiler predefines
# (as some distributions' compilers do) would otherwise be redefined with a warning. A level that
# the build's own flags already choose is left alone.
if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
endif()

# Full RELRO: the loader binds every symbol at start and then makes the tables read-only.
add_link_options(LINKER:-z,relro LINKER:-z,now)
