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

// The seal's digits (0 to 6) of count triples from the first on, at out.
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

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_ENCODER_H
