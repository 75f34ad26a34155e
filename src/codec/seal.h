// SPDX-License-Identifier: MIT
// The seal of a line: mask digits chosen from the line's own values, so that a damaged digit
// changes what they must be. A hash of the values of the T triples and of T seeds a stream of
// SplitMix64 outputs, whose 32-bit halves give the triples' digits in order. Internal to the
// codec; the rule is part of the format, which man/pwscramble.5 states for other
// implementations.
#ifndef PWSCRAMBLE_CODEC_SEAL_H
#define PWSCRAMBLE_CODEC_SEAL_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/internal.h"
#include "codec/random.h"

namespace pwscramble {

// The hash of the values of a line's triples, fed eight values at a time as a little-endian
// 64-bit chunk, the last chunk padded with zero bytes. Each step is a bijection of the state for
// a fixed chunk and injective in the chunk for a fixed state, so that a change of any one chunk
// always changes the hash.
class SealHash {
 public:
  explicit constexpr SealHash(std::size_t triples) noexcept
      : state_(0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(triples)) {}

  constexpr void Chunk(std::uint64_t chunk) noexcept {
    state_ = (state_ ^ chunk) * 0xFF51AFD7ED558CCDull;
    state_ ^= state_ >> 29;
  }

  // SplitMix64's finaliser of the state, which spreads every bit of it over the whole hash.
  constexpr std::uint64_t Value() const noexcept {
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The hash of count values at values, which are read and no byte after them.
inline std::uint64_t SealHashOf(const std::uint8_t* values, std::size_t count) noexcept {
  SealHash hash(count);
  std::size_t t = 0;
  for (; t + 8 <= count; t += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, values + t, 8);
    if constexpr (std::endian::native == std::endian::big) chunk = __builtin_bswap64(chunk);
    hash.Chunk(chunk);
  }
  if (t < count) {
    std::uint64_t chunk = 0;
    for (std::size_t i = t; i < count; ++i)
      chunk |= static_cast<std::uint64_t>(values[i]) << (8 * (i - t));
    hash.Chunk(chunk);
  }
  return hash.Value();
}

// The digit, 0 to 6, that a 32-bit half of the stream gives: its share of 2^32 times 7.
constexpr std::uint8_t SealDigit(std::uint32_t half) noexcept {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(half) * 7) >> 32);
}

// The stream of a line's mask digits from its hash: the k-th output of SplitMix64 seeded with
// the hash gives triples 2k - 1 (its low half) and 2k (its high half), counted from 1.
class SealDigits {
 public:
  explicit constexpr SealDigits(std::uint64_t hash) noexcept : source_{hash} {}

  // The digits (0 to 6) of the next two triples.
  constexpr void NextPair(std::uint8_t& odd, std::uint8_t& even) noexcept {
    const std::uint64_t output = Next64(source_);
    odd = SealDigit(static_cast<std::uint32_t>(output));
    even = SealDigit(static_cast<std::uint32_t>(output >> 32));
  }

  // The digits of count triples in order at out, which has room for count rounded up to even.
  void Fill(std::uint8_t* out, std::size_t count) noexcept {
    for (std::size_t t = 0; t < count; t += 2)
      NextPair(out[t], out[t + 1]);
  }

 private:
  RandomSource source_;
};

// The mask digits of count triples of the given values at digits, 0 to 6 each (the digit less
// 3), as masks says; digits has room for count rounded up to a multiple of 11. The draws come
// after the salts', which draws has given.
inline void ChooseMaskDigits(EncodingDraws& draws, MaskDigits masks, const std::uint8_t* values,
                             std::size_t count, std::uint8_t* digits) noexcept {
  if (masks == MaskDigits::kSealed) {
    SealDigits(SealHashOf(values, count)).Fill(digits, count);
  } else {
    draws.Digits(digits, count);
  }
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_SEAL_H
