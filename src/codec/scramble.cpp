// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "codec/internal.h"

namespace pwscramble {

namespace {

// Each position's step, derived once from the scramble table: the mask that mixes the length in
// (0xFF where it is, 0 elsewhere) and the rotation as a multiplier: a byte times 2^k holds the
// byte rotated left by k in its two bytes OR-ed together. Testing the seven rules at every byte
// cost twice the instructions of the rest of the round trip, and the multiply needs no test of k,
// so compilers vectorise the loops (bench/codec_instructions.sh).
struct StepTable {
  std::uint8_t mixMask[256];
  std::uint16_t forward[256];  // 2^k for the rule's rotation, taken as a rotation left by k
  std::uint16_t inverse[256];  // 2^(8 - k), the rotation back
};

constexpr StepTable MakeStepTable() noexcept {
  StepTable table{};
  for (std::size_t i = 1; i < 256; ++i) {
    std::size_t r = 0;
    while (r + 1 < kRotationRuleCount && i % RotationSchedule[r].divisor != 0)
      ++r;
    const RotationRule& rule = RotationSchedule[r];
    const unsigned left =
        rule.direction == RotationDirection::kLeft ? rule.amount : 8u - rule.amount;
    table.mixMask[i] = i % LengthMixRule.period == LengthMixRule.residue ? 0xFF : 0;
    table.forward[i] = static_cast<std::uint16_t>(1u << left);
    table.inverse[i] = static_cast<std::uint16_t>(1u << (8 - left));
  }
  return table;
}

constexpr StepTable kSteps = MakeStepTable();

constexpr std::uint8_t Rotate(unsigned byte, unsigned factor) noexcept {
  const unsigned product = byte * factor;
  return static_cast<std::uint8_t>(product | (product >> 8));
}

void Reverse(ShortText& text, std::size_t n) noexcept {
  for (std::size_t i = 1, j = n; i < j; ++i, --j) {
    const std::uint8_t swapped = text.bytes[i];
    text.bytes[i] = text.bytes[j];
    text.bytes[j] = swapped;
  }
}

}  // namespace

void ScrambleForward(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  for (std::size_t i = 1; i <= n; ++i)
    text.bytes[i] = Rotate(text.bytes[i] ^ (n & kSteps.mixMask[i]), kSteps.forward[i]);
  Reverse(text, n);
}

void ScrambleInverse(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  Reverse(text, n);
  for (std::size_t i = 1; i <= n; ++i)
    text.bytes[i] = static_cast<std::uint8_t>(Rotate(text.bytes[i], kSteps.inverse[i]) ^
                                              (n & kSteps.mixMask[i]));
}

}  // namespace pwscramble
