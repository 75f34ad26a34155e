// The scramble transform: a keyless, length-keeping, one-to-one byte stage shared by the encoder
// and the decoder. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_SCRAMBLE_H
#define PWSCRAMBLE_CODEC_SCRAMBLE_H

#include <cstddef>
#include <cstdint>

#include "pwscramble/codec.h"
#include "pwscramble/text.h"

namespace pwscramble {

// value rotated right (towards the low bit) by count bits; a count of 0 or above 7 leaves it.
constexpr std::uint8_t RotateRight(std::uint8_t value, std::uint8_t count) noexcept {
  if (count == 0 || count > 7) return value;
  return static_cast<std::uint8_t>((value >> count) | (value << (8 - count)));
}

// value rotated left (towards the high bit) by count bits; a count of 0 or above 7 leaves it.
constexpr std::uint8_t RotateLeft(std::uint8_t value, std::uint8_t count) noexcept {
  if (count == 0 || count > 7) return value;
  return static_cast<std::uint8_t>((value << count) | (value >> (8 - count)));
}

// True when LengthMixRule selects position (1-based).
constexpr bool LengthMixSelects(std::size_t position) noexcept {
  return position % LengthMixRule.period == LengthMixRule.residue;
}

// Index into RotationSchedule of the rule of position (1-based): the first rule that matches.
constexpr std::size_t RuleIndexOf(std::size_t position) noexcept {
  for (std::size_t r = 0; r + 1 < kRotationRuleCount; ++r)
    if (position % RotationSchedule[r].divisor == 0) return r;
  return kRotationRuleCount - 1;
}

// Scrambles bytes 1 to n of text in place (n = byte 0): at each position the length mix where
// selected, then the position's rotation; then the content is reversed. Byte 0 and the bytes
// after n are neither read nor written.
void ScrambleForward(ShortText& text) noexcept;

// Undoes ScrambleForward: reversal first, then at each position the opposite rotation and then
// the length mix. Byte 0 and the bytes after n are neither read nor written.
void ScrambleInverse(ShortText& text) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_SCRAMBLE_H
