// SPDX-License-Identifier: MIT
// Memory for the programs' heap.
#include <stdlib.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

void* AllocateMemory(std::size_t count) noexcept {
  return PWSCRAMBLE_POSIX_CALL(malloc)(count);
}

void FreeMemory(void* memory) noexcept {
  PWSCRAMBLE_POSIX_CALL(free)(memory);
}

}  // namespace pwscramble
