// Memory for the heap on POSIX systems. Tests link a failing one in its place.
#include <stdlib.h>

#include "platform/platform.h"

namespace pwscramble {

void* DosAllocMem(std::size_t count) noexcept {
  return malloc(count);
}

void DosFreeMem(void* memory) noexcept {
  free(memory);
}

}  // namespace pwscramble
