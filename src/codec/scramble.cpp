#include "codec/scramble.h"

namespace pwscramble {

namespace {

// Each position's step, looked up once per byte instead of testing the seven rules.
struct PositionStep {
  std::uint8_t mixMask;      // 0xFF where the length is mixed in, else 0
  std::uint8_t forwardLeft;  // the rule's rotation as a left rotation by 1 to 7 bits
};

struct StepTable {
  PositionStep steps[kShortTextCapacity + 1];
};

constexpr StepTable MakeStepTable() noexcept {
  StepTable table{};
  for (std::size_t i = 1; i <= kShortTextCapacity; ++i) {
    const RotationRule& rule = RotationSchedule[RuleIndexOf(i)];
    table.steps[i].mixMask = LengthMixSelects(i) ? 0xFF : 0x00;
    table.steps[i].forwardLeft = rule.direction == RotationDirection::kLeft
                                     ? rule.amount
                                     : static_cast<std::uint8_t>(8 - rule.amount);
  }
  return table;
}

constexpr StepTable kSteps = MakeStepTable();

void Reverse(ShortText& text, std::size_t n) noexcept {
  for (std::size_t i = 1, j = n; i < j; ++i, --j) {
    const std::uint8_t swap = text.bytes[i];
    text.bytes[i] = text.bytes[j];
    text.bytes[j] = swap;
  }
}

}  // namespace

void ScrambleForward(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  for (std::size_t i = 1; i <= n; ++i) {
    const PositionStep step = kSteps.steps[i];
    const auto mixed = static_cast<std::uint8_t>(text.bytes[i] ^ (n & step.mixMask));
    text.bytes[i] = RotateLeft(mixed, step.forwardLeft);
  }
  Reverse(text, n);
}

void ScrambleInverse(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  Reverse(text, n);
  for (std::size_t i = 1; i <= n; ++i) {
    const PositionStep step = kSteps.steps[i];
    const std::uint8_t unrotated = RotateRight(text.bytes[i], step.forwardLeft);
    text.bytes[i] = static_cast<std::uint8_t>(unrotated ^ (n & step.mixMask));
  }
}

}  // namespace pwscramble
