#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "codec/scramble.h"
#include "pwscramble/codec.h"
#include "unit_support.h"

namespace pwscramble {
namespace {

TEST(Rotate, CountsOfZeroAndAboveSevenLeaveTheValue) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto v = static_cast<std::uint8_t>(value);
    for (unsigned count = 0; count < 256; ++count) {
      if (count >= 1 && count <= 7) continue;
      const auto c = static_cast<std::uint8_t>(count);
      ASSERT_EQ(RotateLeft(v, c), v) << "value " << value << " count " << count;
      ASSERT_EQ(RotateRight(v, c), v) << "value " << value << " count " << count;
    }
  }
}

TEST(Rotate, RightIsLeftByTheComplementAndEachUndoesTheOther) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto v = static_cast<std::uint8_t>(value);
    for (std::uint8_t c = 1; c <= 7; ++c) {
      const auto complement = static_cast<std::uint8_t>(8 - c);
      ASSERT_EQ(RotateRight(v, c), RotateLeft(v, complement))
          << "value " << value << " count " << int{c};
      ASSERT_EQ(RotateRight(RotateLeft(v, c), c), v) << "value " << value << " count " << int{c};
      ASSERT_EQ(RotateLeft(RotateRight(v, c), c), v) << "value " << value << " count " << int{c};
      // A rotation keeps the number of one bits; a shift would lose some.
      ASSERT_EQ(__builtin_popcount(RotateLeft(v, c)), __builtin_popcount(v));
    }
  }
  EXPECT_EQ(RotateRight(0x01, 1), 0x80);
  EXPECT_EQ(RotateLeft(0x80, 1), 0x01);
  EXPECT_EQ(RotateLeft(0x96, 4), 0x69);
  EXPECT_EQ(RotateLeft(0x81, 3), 0x0C);
  EXPECT_EQ(RotateRight(0x81, 3), 0x30);
}

TEST(ScrambleTable, HasTheFormThatBothDirectionsRelyOn) {
  EXPECT_GT(LengthMixRule.period, 0);
  EXPECT_LT(LengthMixRule.residue, LengthMixRule.period);
  for (std::size_t r = 0; r + 1 < kRotationRuleCount; ++r)
    EXPECT_GT(RotationSchedule[r].divisor, 1) << "rule " << r + 1;
  // The last rule matches every position, so every position has a rule.
  EXPECT_EQ(RotationSchedule[kRotationRuleCount - 1].divisor, 1);
  for (std::size_t r = 0; r < kRotationRuleCount; ++r) {
    EXPECT_GE(RotationSchedule[r].amount, 1) << "rule " << r + 1;
    EXPECT_LE(RotationSchedule[r].amount, 7) << "rule " << r + 1;
    EXPECT_TRUE(RotationSchedule[r].direction == RotationDirection::kLeft ||
                RotationSchedule[r].direction == RotationDirection::kRight);
  }
  bool anySelected = false;
  for (std::size_t i = 1; i <= 255; ++i)
    anySelected = anySelected || LengthMixSelects(i);
  EXPECT_TRUE(anySelected) << "the length mix selects no position of any text";
}

TEST(ScrambleTable, EveryRuleIsThePositionRuleOfSomePosition) {
  bool used[kRotationRuleCount] = {};
  for (std::size_t i = 1; i <= 255; ++i) {
    const std::size_t r = RuleIndexOf(i);
    ASSERT_LT(r, kRotationRuleCount);
    // The first matching rule: it matches, and no earlier rule does.
    ASSERT_EQ(i % RotationSchedule[r].divisor, 0u) << "position " << i;
    for (std::size_t earlier = 0; earlier < r; ++earlier)
      ASSERT_NE(i % RotationSchedule[earlier].divisor, 0u) << "position " << i;
    used[r] = true;
  }
  for (std::size_t r = 0; r < kRotationRuleCount; ++r)
    EXPECT_TRUE(used[r]) << "rule " << r + 1 << " is never the first match for positions 1 to 255";
}

// The forward transform as a plain reading of the table: at each position in ascending order
// the length mix where selected, then the first matching rule's rotation; then the reversal.
ShortText ReferenceForward(const ShortText& in) {
  ShortText out = in;
  const std::uint8_t n = in.bytes[0];
  for (std::size_t i = 1; i <= n; ++i) {
    std::uint8_t b = out.bytes[i];
    if (i % LengthMixRule.period == LengthMixRule.residue) b = static_cast<std::uint8_t>(b ^ n);
    std::size_t r = 0;
    while (i % RotationSchedule[r].divisor != 0)
      ++r;
    const RotationRule& rule = RotationSchedule[r];
    b = rule.direction == RotationDirection::kLeft ? RotateLeft(b, rule.amount)
                                                   : RotateRight(b, rule.amount);
    out.bytes[i] = b;
  }
  for (std::size_t i = 1; i <= n / 2; ++i) {
    const std::uint8_t swapped = out.bytes[i];
    out.bytes[i] = out.bytes[n + 1 - i];
    out.bytes[n + 1 - i] = swapped;
  }
  return out;
}

// A text with guard bytes behind it, to see writes past its 256 bytes.
struct GuardedText {
  ShortText text;
  std::uint8_t guard[16];
};

constexpr std::uint8_t kCanary = 0xA5;

GuardedText RandomText(std::mt19937& engine, unsigned length) {
  GuardedText g;
  std::memset(&g, kCanary, sizeof g);
  const std::string content = pwscramble_unit::RandomBytes(engine, length);
  std::memcpy(g.text.bytes + 1, content.data(), length);
  g.text.bytes[0] = static_cast<std::uint8_t>(length);
  return g;
}

void ExpectUntouchedAfter(const GuardedText& g, unsigned length, const char* step) {
  for (std::size_t i = length + 1; i <= kShortTextCapacity; ++i)
    ASSERT_EQ(g.text.bytes[i], kCanary) << step << ": byte " << i << " of length " << length;
  for (std::uint8_t b : g.guard)
    ASSERT_EQ(b, kCanary) << step << ": written past the text, length " << length;
  ASSERT_EQ(g.text.bytes[0], length) << step << ": length byte changed";
}

TEST(Scramble, ForwardFollowsTheTableAtEveryLength) {
  std::mt19937 engine(20240501);
  for (unsigned length = 0; length <= 255; ++length) {
    for (int round = 0; round < 4; ++round) {
      GuardedText g = RandomText(engine, length);
      const ShortText expected = ReferenceForward(g.text);
      ScrambleForward(g.text);
      ASSERT_EQ(std::memcmp(g.text.bytes, expected.bytes, length + 1), 0) << "length " << length;
      ExpectUntouchedAfter(g, length, "ScrambleForward");
    }
  }
}

TEST(Scramble, EachDirectionUndoesTheOtherAtEveryLength) {
  std::mt19937 engine(7);
  for (unsigned length = 0; length <= 255; ++length) {
    for (int round = 0; round < 4; ++round) {
      GuardedText g = RandomText(engine, length);
      const GuardedText original = g;

      ScrambleForward(g.text);
      ExpectUntouchedAfter(g, length, "ScrambleForward");
      ScrambleInverse(g.text);
      ExpectUntouchedAfter(g, length, "ScrambleInverse");
      ASSERT_EQ(std::memcmp(&g, &original, sizeof g), 0)
          << "inverse after forward, length " << length;

      ScrambleInverse(g.text);
      ScrambleForward(g.text);
      ASSERT_EQ(std::memcmp(&g, &original, sizeof g), 0)
          << "forward after inverse, length " << length;
    }
  }
}

}  // namespace
}  // namespace pwscramble
