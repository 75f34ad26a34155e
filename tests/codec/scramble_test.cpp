// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "codec/internal.h"
#include "codec_support.h"

namespace pwscramble {
namespace {

// The rotations written out bit by bit, so that the reference below shares no arithmetic with
// the scramble's multiply-and-fold.
std::uint8_t RotateLeftByBits(std::uint8_t value, unsigned count) {
  std::uint8_t out = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    if (value & (1u << bit)) out = static_cast<std::uint8_t>(out | (1u << ((bit + count) % 8)));
  return out;
}

std::uint8_t RotateRightByBits(std::uint8_t value, unsigned count) {
  return RotateLeftByBits(value, 8 - count);
}

// The first rule of the schedule that matches position i.
std::size_t RuleOf(std::size_t i) {
  std::size_t r = 0;
  while (i % RotationSchedule[r].divisor != 0)
    ++r;
  return r;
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
  }
  // No rule is shadowed by the ones before it: each is the first match of some position.
  bool used[kRotationRuleCount] = {};
  for (std::size_t i = 1; i <= 255; ++i)
    used[RuleOf(i)] = true;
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
    const RotationRule& rule = RotationSchedule[RuleOf(i)];
    b = rule.direction == RotationDirection::kLeft ? RotateLeftByBits(b, rule.amount)
                                                   : RotateRightByBits(b, rule.amount);
    out.bytes[i] = b;
  }
  for (std::size_t i = 1; i <= n / 2; ++i) {
    const std::uint8_t swapped = out.bytes[i];
    out.bytes[i] = out.bytes[n + 1 - i];
    out.bytes[n + 1 - i] = swapped;
  }
  return out;
}

TEST(ScrambleTable, TheReferenceReadsItAsWrittenOnSmallTexts) {
  // Worked by hand from the table: position 1 rotates left by 4; position 2 takes the length
  // (2) and rotates left by 1; position 3 rotates left by 2; then the bytes are reversed.
  ShortText one = pwscramble_test::TextOf("\x01");
  EXPECT_EQ(pwscramble_test::StringOf(ReferenceForward(one)), "\x10");
  ShortText two = pwscramble_test::TextOf("\x01\x01");
  EXPECT_EQ(pwscramble_test::StringOf(ReferenceForward(two)), "\x06\x10");
  ShortText three = pwscramble_test::TextOf("\x81\x81\x81");
  // 0x81 rotl 4 = 0x18; (0x81 ^ 3) rotl 1 = 0x82 rotl 1 = 0x05; 0x81 rotl 2 = 0x06.
  EXPECT_EQ(pwscramble_test::StringOf(ReferenceForward(three)), "\x06\x05\x18");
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
  const std::string content = pwscramble_test::RandomBytes(engine, length);
  std::memcpy(g.text.bytes + 1, content.data(), length);
  g.text.bytes[0] = static_cast<std::uint8_t>(length);
  return g;
}

void ExpectUntouchedAfter(const GuardedText& g, unsigned length, const char* step) {
  for (std::size_t i = length + 1; i < sizeof g.text.bytes; ++i)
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
