// SPDX-License-Identifier: MIT
// Each position's scramble step, derived once from the scramble table, for the scramble itself
// and for the encoders, which apply the forward step while they write the triples. Internal to
// the codec.
#ifndef PWSCRAMBLE_CODEC_STEPS_H
#define PWSCRAMBLE_CODEC_STEPS_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "codec/internal.h"

namespace pwscramble {

// The mask that mixes the length in (0xFF where it is, 0 elsewhere), and the rotation as its
// amount k and as a multiplier: a byte times 2^k holds the byte rotated left by k in its two
// bytes OR-ed together, which the vector passes compute 16 bytes at a time. A table, since
// testing the seven rules at every byte cost more than the rest of the round trip
// (bench/codec_instructions.sh measures it).
struct StepTable {
  std::uint8_t mixMask[256];
  std::uint16_t forward[256];  // 2^k for the rule's rotation, taken as a rotation left by k
  std::uint16_t inverse[256];  // 2^(8 - k), the rotation back
  std::uint8_t left[256];      // k itself, for the scalar steps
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
    table.left[i] = static_cast<std::uint8_t>(left);
  }
  return table;
}

inline constexpr StepTable kSteps = MakeStepTable();

constexpr std::uint8_t RotateBy(unsigned byte, unsigned factor) noexcept {
  const unsigned product = byte * factor;
  return static_cast<std::uint8_t>(product | (product >> 8));
}

// The forward step of position i (1 to 255) in a text of length n. It rotates with std::rotl,
// which compilers make the processor's rotation where there is one, and the inverse step with
// the multiply; each the way that took fewer instructions on x86-64 (callgrind of the programs
// with the scalar path forced).
constexpr std::uint8_t ForwardStep(std::uint8_t byte, std::size_t i, std::uint8_t n) noexcept {
  return std::rotl(static_cast<std::uint8_t>(byte ^ (n & kSteps.mixMask[i])), kSteps.left[i]);
}

// The inverse step of position i in a text of length n: the rotation back, then the length mix.
constexpr std::uint8_t InverseStep(std::uint8_t byte, std::size_t i, std::uint8_t n) noexcept {
  return static_cast<std::uint8_t>(RotateBy(byte, kSteps.inverse[i]) ^ (n & kSteps.mixMask[i]));
}

// Room before the decoder's body bytes that the vector pass may read: it reads the body
// backwards 16 bytes at a time.
inline constexpr std::size_t kBodyLead = 16;

// The inverse scramble of body bytes that are still salted, written to out[0] to out[n - 1]:
// position i (out[i - 1]) takes body byte n + 1 - i (body[0] is the length byte, body[n] the last),
// unsalted with evenSalt when its index is even and with oddSalt when odd, and stepped back.
// Both paths write exactly those n bytes; the vector pass reads the kBodyLead bytes before body,
// which must be readable.
inline void UnscrambleBodyScalar(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                                 std::uint8_t oddSalt, std::uint8_t* out) noexcept {
  // Position i takes body byte n + 1 - i, whose index is even exactly when n + 1 + i is even:
  // the salt of every odd position is one and the same, and so is that of every even one, so
  // the loop takes two positions a round and looks up no salt.
  const bool oddLength = n % 2 == 1;
  const std::uint8_t oddPositionSalt = oddLength ? oddSalt : evenSalt;
  const std::uint8_t evenPositionSalt = oddLength ? evenSalt : oddSalt;
  std::size_t i = 1;
  for (; i < n; i += 2) {
    out[i - 1] = InverseStep(static_cast<std::uint8_t>(body[n + 1 - i] ^ oddPositionSalt), i, n);
    out[i] = InverseStep(static_cast<std::uint8_t>(body[n - i] ^ evenPositionSalt), i + 1, n);
  }
  if (i == n) out[i - 1] = InverseStep(static_cast<std::uint8_t>(body[1] ^ oddPositionSalt), i, n);
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_STEPS_H
