# SPDX-License-Identifier: MIT
# Cross build for aarch64-linux-gnu (64-bit Arm) with Debian's g++-aarch64-linux-gnu: the
# target's libraries and headers are under /usr/aarch64-linux-gnu, and programs and tests run
# under qemu-aarch64 (qemu-user) with that directory as the target's root. The preset
# cross-aarch64 (CMakePresets.json) builds the library alone and its tests with it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PWSCRAMBLE_QEMU qemu-aarch64)
if(PWSCRAMBLE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PWSCRAMBLE_QEMU} -L /usr/aarch64-linux-gnu)
endif()
