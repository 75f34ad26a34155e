// SPDX-License-Identifier: MIT
// The clearing of the codec's own buffers of secrets. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_CLEAR_H
#define PWSCRAMBLE_CODEC_CLEAR_H

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pwscramble::codec {

inline constexpr std::size_t kClearBlock = 32;

// Clears count bytes at bytes, and up to the next multiple of kClearBlock, for which the buffer
// must have room. The stores are plain ones, which the compiler inlines as one or two vector
// stores a block, where explicit_bzero is a call that costs more than the stores for a buffer of
// a few dozen bytes (callgrind of pwscramble-decode shows it); the empty asm after each block,
// which is told that it reads the memory, keeps the compiler from dropping the stores as dead or
// turning the loop into such a call.
inline void ClearBlocks(std::uint8_t* bytes, std::size_t count) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  for (std::size_t done = 0; done < count; done += kClearBlock) {
    std::memset(bytes + done, 0, kClearBlock);
    __asm__ __volatile__("" : : "r"(bytes + done) : "memory");
  }
#else
  if (count != 0) explicit_bzero(bytes, count);
#endif
}

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_CLEAR_H
