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

// Each position's step, looked up once per byte instead of testing the seven rules. A rotation
// is a multiply: the byte times 2^k holds the byte rotated left by k in its two bytes OR-ed
// together, which needs no test of k and vectorises. Separate arrays, for the same reason.
struct StepTable {
  std::uint8_t mixMask[kShortTextCapacity + 1];         // 0xFF where the length is mixed in, else 0
  std::uint16_t forwardFactor[kShortTextCapacity + 1];  // 2^k for the rule's rotation left by k
  std::uint16_t inverseFactor[kShortTextCapacity + 1];  // 2^(8 - k), the rotation back
};

constexpr StepTable MakeStepTable() noexcept {
  StepTable table{};
  for (std::size_t i = 1; i <= kShortTextCapacity; ++i) {
    const RotationRule& rule = RotationSchedule[RuleIndexOf(i)];
    const unsigned left =
        rule.direction == RotationDirection::kLeft ? rule.amount : 8u - rule.amount;
    table.mixMask[i] = LengthMixSelects(i) ? 0xFF : 0x00;
    table.forwardFactor[i] = static_cast<std::uint16_t>(1u << left);
    table.inverseFactor[i] = static_cast<std::uint16_t>(1u << (8 - left));
  }
  return table;
}

// Not inline: each file has its own copy, addressed directly rather than through the global
// offset table.
constexpr StepTable kSteps = MakeStepTable();

constexpr std::uint8_t RotateByFactor(unsigned byte, unsigned factor) noexcept {
  const unsigned product = byte * factor;
  return static_cast<std::uint8_t>(product | (product >> 8));
}

// The forward step of position (1 to 255) in a text of length n: the length mix where selected,
// then the rotation.
constexpr std::uint8_t ForwardStep(std::uint8_t byte, std::size_t position,
                                   std::uint8_t n) noexcept {
  return RotateByFactor(static_cast<unsigned>(byte ^ (n & kSteps.mixMask[position])),
                        kSteps.forwardFactor[position]);
}

// The inverse of ForwardStep: the opposite rotation, then the length mix.
constexpr std::uint8_t InverseStep(std::uint8_t byte, std::size_t position,
                                   std::uint8_t n) noexcept {
  return static_cast<std::uint8_t>(RotateByFactor(byte, kSteps.inverseFactor[position]) ^
                                   (n & kSteps.mixMask[position]));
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
