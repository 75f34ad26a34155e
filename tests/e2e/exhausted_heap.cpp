// A heap that never has memory, linked in place of the system's so that the tool meets heap
// exhaustion on its first request.
#include "platform/platform.h"

namespace pwscramble {

void* DosAllocMem(std::size_t) noexcept {
  return nullptr;
}

void DosFreeMem(void*) noexcept {}

}  // namespace pwscramble
