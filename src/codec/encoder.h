// SPDX-License-Identifier: MIT
// What every implementation's encoder shares: the room for a line's mask digits, and their choice,
// drawn or sealed, from the line's values. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_ENCODER_H
#define PWSCRAMBLE_CODEC_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/format.h"
#include "codec/internal.h"
#include "codec/random.h"

namespace pwscramble::codec {

// Room for the mask digits of the longest line, which a vector implementation writes 32 at a
// time and the drawn ones 11 at a time.
inline constexpr std::size_t kMaskDigitsRoom = (kMaxEncodedDigits / 3 + 31) / 32 * 32;
static_assert(kMaskDigitsRoom >= (kMaxEncodedDigits / 3 + 10) / 11 * 11);

// The seal's inputs of triples 1 to kSealRounded without the key, t * kSealStep, as their low
// 16-bit halves and their high ones plus the carry of the low halves' sum, which is 1 unless the
// sum is at least the key's low half.
inline constexpr std::size_t kSealRound = 16;
inline constexpr std::size_t kSealRounded =
    (kMaxEncodedDigits / 3 + kSealRound - 1) / kSealRound * kSealRound;
static_assert(kSealRounded <= kMaskDigitsRoom);
static_assert(kSealRound >= 8);  // the zero bytes after the values pad the hash's last chunk

struct SealInputs {
  std::uint16_t low[kSealRounded];
  std::uint16_t highAndCarry[kSealRounded];
};

constexpr SealInputs MakeSealInputs() noexcept {
  SealInputs inputs{};
  for (std::size_t t = 0; t < kSealRounded; ++t) {
    const auto input = static_cast<std::uint32_t>((t + 1) * kSealStep);
    inputs.low[t] = static_cast<std::uint16_t>(input);
    inputs.highAndCarry[t] = static_cast<std::uint16_t>((input >> 16) + 1);
  }
  return inputs;
}

inline constexpr SealInputs kSealInputs = MakeSealInputs();

// The low 16 bits of a * b, and the high 16 bits, for 16-bit a and b.
constexpr std::uint16_t MulLow16(std::uint32_t a, std::uint32_t b) noexcept {
  return static_cast<std::uint16_t>(a * b);
}
constexpr std::uint16_t MulHigh16(std::uint32_t a, std::uint32_t b) noexcept {
  return static_cast<std::uint16_t>((a * b) >> 16);
}
constexpr std::uint16_t Low16(std::uint32_t x) noexcept {
  return static_cast<std::uint16_t>(x);
}
constexpr std::uint16_t High16(std::uint32_t x) noexcept {
  return static_cast<std::uint16_t>(x >> 16);
}

// SealDigitOf(key, index + 1), computed on each 32-bit word as its two 16-bit halves: compilers
// make every step of that in 16-bit vector lanes, eight triples a register, where x86-64 without
// SSE4.1 has no 32-bit vector multiply and builds one from several instructions.
constexpr std::uint8_t SealDigitInHalves(std::uint16_t keyLow, std::uint16_t keyHigh,
                                         std::size_t index) noexcept {
  // x = key + (index + 1) * kSealStep, with the carry of the low halves' sum.
  auto low = static_cast<std::uint16_t>(keyLow + kSealInputs.low[index]);
  auto high = static_cast<std::uint16_t>(keyHigh + kSealInputs.highAndCarry[index] -
                                         (low >= keyLow ? 1 : 0));
  // x ^= x >> 16.
  low = static_cast<std::uint16_t>(low ^ high);
  // x *= kSealMultiplier1.
  const std::uint16_t productLow = MulLow16(low, Low16(kSealMultiplier1));
  const auto productHigh = static_cast<std::uint16_t>(MulHigh16(low, Low16(kSealMultiplier1)) +
                                                      MulLow16(low, High16(kSealMultiplier1)) +
                                                      MulLow16(high, Low16(kSealMultiplier1)));
  // x ^= x >> 13.
  low = static_cast<std::uint16_t>(productLow ^ ((productLow >> 13) | (productHigh << 3)));
  high = static_cast<std::uint16_t>(productHigh ^ (productHigh >> 13));
  // The top 16 bits of x * kSealMultiplier2, which the last x ^= x >> 16 leaves as they are.
  const auto top = static_cast<std::uint16_t>(MulHigh16(low, Low16(kSealMultiplier2)) +
                                              MulLow16(low, High16(kSealMultiplier2)) +
                                              MulLow16(high, Low16(kSealMultiplier2)));
  return static_cast<std::uint8_t>(MulHigh16(top, 7));  // SealDigit
}

constexpr bool SealDigitInHalvesHolds() noexcept {
  const std::uint32_t keys[] = {0, 1, 0xFFFF, 0x10000, 0x9E3779B9u, 0x61C88646u, 0xFFFFFFFFu};
  for (const std::uint32_t key : keys)
    for (std::size_t t = 0; t < kSealRounded; ++t)
      if (SealDigitInHalves(Low16(key), High16(key), t) != SealDigitOf(key, t + 1)) return false;
  return true;
}
static_assert(SealDigitInHalvesHolds());

// The triples of count values at triples, as TripleIndex of each value and its mask digit's draw,
// chosen as masks says; kSealRound zero bytes follow the values, and triples has
// kMaskDigitsRoom entries, of which those from count on are left as they are or set to what the
// zero bytes give. The draws come after the salts', which draws has given. The sealed digits are
// made kSealRound at a time with their triples, as 16-bit lanes, which the writing then takes
// with one load each.
inline void ChooseTriples(EncodingDraws& draws, MaskDigits masks, const std::uint8_t* values,
                          std::size_t count, std::uint16_t* triples) noexcept {
  if (masks == MaskDigits::kSealed) {
    const std::uint32_t key = SealKey(SealHashOfPadded(values, count));
    const std::size_t rounded = (count + kSealRound - 1) / kSealRound * kSealRound;
    for (std::size_t t = 0; t < rounded; ++t)
      triples[t] = TripleIndex(values[t], SealDigitInHalves(Low16(key), High16(key), t));
  } else {
    std::uint8_t digits[kMaskDigitsRoom];
    draws.Digits(digits, count);
    for (std::size_t t = 0; t < count; ++t)
      triples[t] = TripleIndex(values[t], digits[t]);
  }
}

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_ENCODER_H
