// SPDX-License-Identifier: MIT
// The seal of a line: mask digits chosen from the line's own values, so that a damaged digit
// changes what they must be. A 64-bit hash of the values of the T triples and of T gives a 32-bit
// key, and each triple's digit comes from a 32-bit mix of the key and the triple's number alone,
// so that the digits of many triples are made at once in vector registers. Internal to the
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

// The hash of count values at values, after which 7 bytes are zero and read: every chunk is one
// load.
inline std::uint64_t SealHashOfPadded(const std::uint8_t* values, std::size_t count) noexcept {
  SealHash hash(count);
  for (std::size_t t = 0; t < count; t += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, values + t, 8);
    if constexpr (std::endian::native == std::endian::big) chunk = __builtin_bswap64(chunk);
    hash.Chunk(chunk);
  }
  return hash.Value();
}

// Room for the mask digits of the longest line, which a vector path writes 32 at a time and the
// drawn ones 11 at a time.
inline constexpr std::size_t kMaskDigitsRoom = (kMaxEncodedDigits / 3 + 31) / 32 * 32;
static_assert(kMaskDigitsRoom >= (kMaxEncodedDigits / 3 + 10) / 11 * 11);

// The stream's 32-bit key: the two halves of the hash XORed together.
constexpr std::uint32_t SealKey(std::uint64_t hash) noexcept {
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The step between the stream's inputs of neighbouring triples: 2^32 over the golden ratio.
inline constexpr std::uint32_t kSealStep = 0x9E3779B9u;

// MurmurHash3's 32-bit finaliser, a bijection that spreads every bit of x over the result. Its
// two multiplies are 32-bit ones, which the vector paths make for eight triples at a time.
constexpr std::uint32_t SealMix(std::uint32_t x) noexcept {
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  return x ^ (x >> 16);
}

// The digit, 0 to 6, that a mixed input gives: the share of 2^16 that its top 16 bits are, times
// 7, which a vector path computes as one 16-bit multiply.
constexpr std::uint8_t SealDigit(std::uint32_t mixed) noexcept {
  return static_cast<std::uint8_t>(((mixed >> 16) * 7) >> 16);
}

// The digit (0 to 6) of triple t, counted from 1, of a line of key k: SealDigit of SealMix of
// k + t * kSealStep.
constexpr std::uint8_t SealDigitOf(std::uint32_t key, std::size_t t) noexcept {
  return SealDigit(SealMix(key + static_cast<std::uint32_t>(t) * kSealStep));
}

// The digits (0 to 6) of count triples from the first on, at out.
inline void FillSealDigits(std::uint64_t hash, std::uint8_t* out, std::size_t count) noexcept {
  const std::uint32_t key = SealKey(hash);
  for (std::size_t t = 0; t < count; ++t)
    out[t] = SealDigitOf(key, t + 1);
}

// The mask digits of count triples of the given values at digits, 0 to 6 each (the digit less
// 3), as masks says; 7 zero bytes follow the values, and digits has kMaskDigitsRoom bytes. The
// draws come after the salts', which draws has given.
inline void ChooseMaskDigits(EncodingDraws& draws, MaskDigits masks, const std::uint8_t* values,
                             std::size_t count, std::uint8_t* digits) noexcept {
  if (masks == MaskDigits::kSealed) {
    FillSealDigits(SealHashOfPadded(values, count), digits, count);
  } else {
    draws.Digits(digits, count);
  }
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_SEAL_H
