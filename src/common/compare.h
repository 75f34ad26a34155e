// SPDX-License-Identifier: MIT
// Comparing secrets in a time that does not depend on where they differ.
#ifndef PWSCRAMBLE_COMMON_COMPARE_H
#define PWSCRAMBLE_COMMON_COMPARE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 processor; PWSCRAMBLE_FORCE_SCALAR (the CMake option) takes the
// words of 8 bytes instead.
#if defined(__SSE2__) && !defined(PWSCRAMBLE_FORCE_SCALAR)
#include <emmintrin.h>
#define PWSCRAMBLE_SAME_BYTES_SSE2 1
#endif

namespace pwscramble {

// True when the aLength bytes at a and the bLength bytes at b are the same. Every one of the
// span bytes is compared whatever the bytes are, span being at least both lengths, so the time
// tells neither where they differ nor how long either is. a and b each hold at least one byte.
bool SameSecret(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                std::size_t span) noexcept;

// True when the count bytes at a and at b are the same: inline and 16 or 8 bytes at a time, for
// a check made on every line. No byte after the count is read.
inline bool SameBytes(const char* a, const char* b, std::size_t count) noexcept {
#if defined(PWSCRAMBLE_SAME_BYTES_SSE2)
  if (count >= 16) {
    const auto same = [&](std::size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
    };
    // The last piece overlaps the one before, so that no byte after count is read.
    __m128i equal = _mm_and_si128(same(0), same(count - 16));
    for (std::size_t at = 16; at + 16 < count; at += 16)
      equal = _mm_and_si128(equal, same(at));
    return _mm_movemask_epi8(equal) == 0xFFFF;
  }
#endif
  const auto word = [](const char* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  };
  if (count < 8) {
    unsigned difference = 0;
    for (std::size_t i = 0; i < count; ++i)
      difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
  }
  // The last word overlaps the one before, so that no byte after count is read.
  std::uint64_t difference = (word(a) ^ word(b)) | (word(a + count - 8) ^ word(b + count - 8));
  for (std::size_t at = 8; at + 8 < count; at += 8)
    difference |= word(a + at) ^ word(b + at);
  return difference == 0;
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_COMPARE_H
