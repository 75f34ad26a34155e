# SPDX-License-Identifier: MIT
# Cross build for i686-linux-gnu (32-bit x86) with Debian's g++-i686-linux-gnu: the
# target's libraries and headers are under /usr/i686-linux-gnu, and programs and tests run
# under qemu-i386 (qemu-user) with that directory as the target's root. The preset
# cross-i686 (CMakePresets.json) builds the library alone and its tests with it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PWSCRAMBLE_QEMU qemu-i386)
if(PWSCRAMBLE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PWSCRAMBLE_QEMU} -L /usr/i686-linux-gnu)
endif()
