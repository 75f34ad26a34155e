// SPDX-License-Identifier: MIT
// Finding line feeds many bytes at a time: the line ends of the line reader, with the other bytes
// that stop a run of graphic ones, and the line feed that keeps a decoded password off a line of
// its own.
#ifndef PWSCRAMBLE_COMMON_LINE_FEEDS_H
#define PWSCRAMBLE_COMMON_LINE_FEEDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 processor, so its path needs no choice at run time. Elsewhere,
// and in a build with PWSCRAMBLE_FORCE_SCALAR (the CMake option), the C library's memchr, which
// is vectorised where the processor allows, finds the line feeds.
#if defined(__SSE2__)
#include <emmintrin.h>
#define PWSCRAMBLE_LINE_FEEDS_SSE2 1
#if !defined(PWSCRAMBLE_FORCE_SCALAR)
#define PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2 1
#endif
#endif

namespace pwscramble {

// The bytes of one block of StopBits: one bit a byte in a 64-bit word.
inline constexpr std::size_t kLineFeedBlock = 64;

// Whether one of the count bytes at bytes is byte.
inline bool HoldsBytePortable(const char* bytes, std::size_t count, char byte) noexcept {
  return std::memchr(bytes, byte, count) != nullptr;
}

#if defined(PWSCRAMBLE_LINE_FEEDS_SSE2)
// Bit i set when block[i] is a stop: a byte at or below lastStops' bytes, which are all one
// value, or a byte of 0x80 and above, the bytes being taken as signed. With a last stop of ' ',
// a line whose only stop is its LF holds nothing but bytes of 0x21 to 0x7F: no blank, tab, CR or
// zero byte, known for the cost of finding the LF. For the kLineFeedBlock bytes at block, which
// is at a multiple of 16 bytes.
inline std::uint64_t StopBits(const char* block, __m128i lastStops) noexcept {
  const auto* const lanes = reinterpret_cast<const __m128i*>(block);
  // The bytes above the last stop are found, the compare's own way round, and the stops are the
  // others.
  const auto above = [&](int lane) {
    const int bits = _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_load_si128(lanes + lane), lastStops));
    return static_cast<std::uint64_t>(static_cast<unsigned>(bits));
  };
  return ~(above(0) | above(1) << 16 | above(2) << 32 | above(3) << 48);
}

// HoldsBytePortable without a call for the short runs of a password or a line: pieces of 16
// bytes, the last one overlapping the one before, so that no byte after the count is read.
inline bool HoldsByteSse2(const char* bytes, std::size_t count, char byte) noexcept {
  const __m128i wanted = _mm_set1_epi8(byte);
  // One test of the matches for pieces of 16 bytes and of 8, the most common lengths.
  __m128i found;
  if (count >= 16) {
    const auto at = [&](std::size_t offset) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset)),
                            wanted);
    };
    found = _mm_or_si128(at(0), at(count - 16));
    for (std::size_t offset = 16; offset + 16 < count; offset += 16)
      found = _mm_or_si128(found, at(offset));
  } else if (count >= 8) {
    const auto half = [&](std::size_t offset) {
      return _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + offset)),
                            wanted);
    };
    // The upper halves are zero bytes, which byte is not.
    found = _mm_or_si128(half(0), half(count - 8));
  } else {
    bool any = false;
    for (std::size_t i = 0; i < count; ++i)
      any = any || bytes[i] == byte;
    return any;
  }
  return _mm_movemask_epi8(found) != 0;
}
#endif

// Whether one of the count bytes at bytes is byte (never the zero byte), on the path this build
// takes.
inline bool HoldsByte(const char* bytes, std::size_t count, char byte) noexcept {
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
  return HoldsByteSse2(bytes, count, byte);
#else
  return HoldsBytePortable(bytes, count, byte);
#endif
}

// Whether one of the count bytes at bytes is an LF.
inline bool HoldsLineFeed(const char* bytes, std::size_t count) noexcept {
  return HoldsByte(bytes, count, '\n');
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_LINE_FEEDS_H
