// SPDX-License-Identifier: MIT
#include "tool/runtime.h"

namespace pwscramble {

// Must stay out of line: return address 0 then lies in the function that asked for memory, which
// is the place the report should name.
__attribute__((noinline)) void* HeapAllocate(std::size_t count) noexcept {
  void* memory = AllocateMemory(count);
  if (memory == nullptr)
    FatalError(kHeapExhausted,
               CodeAddress(reinterpret_cast<std::uintptr_t>(
                   __builtin_extract_return_addr(__builtin_return_address(0)))),
               0);
  return memory;
}

void HeapRelease(void* memory) noexcept {
  FreeMemory(memory);
}

}  // namespace pwscramble
