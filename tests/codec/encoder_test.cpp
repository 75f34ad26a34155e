#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/random.h"
#include "codec/scramble.h"
#include "codec/triple.h"
#include "pwscramble/codec.h"
#include "unit_support.h"

namespace pwscramble {
namespace {

using pwscramble_unit::RandomBytes;
using pwscramble_unit::StringOf;
using pwscramble_unit::TextOf;

struct Triple {
  char first;
  std::uint8_t value;
};

// The triples of an encoder's text, read by the format's own rule: a first digit 1 or 2 is the
// hundreds digit, 3 to 9 a mask digit standing for 0. Fails the test on anything else.
std::vector<Triple> ReadEncoderText(const std::string& text) {
  std::vector<Triple> triples;
  EXPECT_EQ(text.size() % 3, 0u) << text;
  for (std::size_t t = 0; t + 3 <= text.size(); t += 3) {
    const char first = text[t];
    const char tens = text[t + 1];
    const char units = text[t + 2];
    EXPECT_TRUE(first >= '1' && first <= '9') << "triple at " << t << " of " << text;
    EXPECT_TRUE(tens >= '0' && tens <= '9' && units >= '0' && units <= '9')
        << "triple at " << t << " of " << text;
    const int hundreds = first == '1' || first == '2' ? first - '0' : 0;
    const int value = hundreds * 100 + (tens - '0') * 10 + (units - '0');
    EXPECT_LE(value, 255) << "triple at " << t << " of " << text;
    // A hundreds digit exactly for the values of 100 and more; a mask digit for the others.
    EXPECT_EQ(hundreds != 0, value >= 100) << "triple at " << t << " of " << text;
    triples.push_back({first, static_cast<std::uint8_t>(value)});
  }
  return triples;
}

std::string Encode(const ShortText& password, std::uint32_t msCount) {
  CText text = EncodePasswordSeeded(password, msCount);
  std::string copy(text);
  ReleaseText(text);
  return copy;
}

struct EncoderCase {
  std::size_t length;
  std::uint32_t msCount;
};

class EncoderFormat : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderFormat, WritesTheSaltedScrambledPasswordAsTriples) {
  const std::size_t length = GetParam().length;
  const std::uint32_t ms = GetParam().msCount;
  std::mt19937 engine(static_cast<std::uint32_t>(length * 1000 + ms));
  const ShortText password = TextOf(RandomBytes(engine, length));
  ShortText passwordBefore = password;

  // EncodePasswordInto writes exactly the digits and one zero byte, and nothing beyond.
  char out[kEncodeBufferSize + 16];
  std::memset(out, '#', sizeof out);
  const std::size_t digits = EncodePasswordInto(password, ms, out);
  ASSERT_EQ(digits, EncodedLength(length));
  ASSERT_EQ(digits, length == 255 ? 6u : 3 * (length + 3));
  ASSERT_EQ(out[digits], '\0');
  for (std::size_t i = digits + 1; i < sizeof out; ++i)
    ASSERT_EQ(out[i], '#') << "byte " << i << " written, length " << length;
  const std::string text(out, digits);
  EXPECT_EQ(std::memcmp(&password, &passwordBefore, sizeof password), 0);

  // The heap entry point gives the same text and leaves the caller's password as it was.
  ShortText callerCopy = password;
  EXPECT_EQ(Encode(callerCopy, ms), text);
  EXPECT_EQ(std::memcmp(&callerCopy, &passwordBefore, sizeof callerCopy), 0);

  const std::vector<Triple> triples = ReadEncoderText(text);
  ASSERT_FALSE(HasFailure());

  // The salts are the first two draws after the reseed; each value below 100 then draws its
  // mask digit, in writing order.
  RandomSource source;
  Reseed(source, ms);
  const auto leadSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));
  const auto tailSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));
  EXPECT_EQ(triples.front().value, leadSalt);
  EXPECT_EQ(triples.back().value, tailSalt);
  for (std::size_t t = 0; t < triples.size(); ++t) {
    if (triples[t].value < 100) {
      ASSERT_EQ(triples[t].first, static_cast<char>('3' + RandomDigit(source))) << "triple " << t;
    }
  }

  if (length == 255) return;  // the two salts and nothing between them
  ASSERT_EQ(triples.size(), length + 3);
  EXPECT_EQ(static_cast<std::size_t>(triples[1].value ^ tailSalt), length) << "the length byte";
  // Body byte k (1-based) is salted with the tail salt when k is odd and the lead salt when even.
  ShortText work{};
  for (std::size_t k = 1; k <= length + 1; ++k)
    work.bytes[k - 1] = static_cast<std::uint8_t>(triples[k].value ^ (k % 2 ? tailSalt : leadSalt));
  ScrambleInverse(work);
  EXPECT_EQ(StringOf(work), StringOf(password));
}

std::vector<EncoderCase> EncoderCases() {
  std::vector<EncoderCase> cases;
  for (std::size_t length : {0u, 1u, 2u, 3u, 128u, 253u, 254u, 255u})
    for (std::uint32_t ms : {0u, 1u, 86400000u, 0xFFFFFFFFu})
      cases.push_back({length, ms});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, EncoderFormat, testing::ValuesIn(EncoderCases()),
                         [](const testing::TestParamInfo<EncoderCase>& param) {
                           // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
                           // about "L" + std::string.
                           std::string name = "L";
                           name += std::to_string(param.param.length);
                           name += "_ms";
                           name += std::to_string(param.param.msCount);
                           return name;
                         });

TEST(Encoder, ShortTextsHaveTheExpectedShape) {
  // The empty password: lead salt, the body triple (0 XOR tail salt) and the tail salt.
  const std::vector<Triple> empty = ReadEncoderText(Encode(TextOf(""), 42));
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[1].value, empty[2].value);
  // One character: the length byte is 1 XOR the tail salt.
  const std::vector<Triple> one = ReadEncoderText(Encode(TextOf("x"), 42));
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(one[1].value, 1 ^ one[3].value);
  EXPECT_EQ(one[0].value, empty[0].value) << "one count, one pair of salts";
}

TEST(Encoder, TheMillisecondCountAloneDecidesTheText) {
  const ShortText password = TextOf("correct horse");
  std::set<std::string> texts;
  for (std::uint32_t ms = 0; ms < 300; ++ms) {
    const std::string text = Encode(password, ms);
    EXPECT_EQ(Encode(password, ms), text) << "ms " << ms;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 300u) << "two counts gave the same text";
  // Counts far apart, and the high bits alone, change the salts too.
  EXPECT_NE(Encode(password, 0x80000000u), Encode(password, 0));
  EXPECT_NE(Encode(password, 0xFFFFFFFFu), Encode(password, 0x7FFFFFFFu));
}

TEST(Encoder, MaskDigitsAreSpreadOverThreeToNine) {
  std::mt19937 engine(11);
  unsigned counts[7] = {};
  unsigned total = 0;
  for (std::uint32_t ms = 0; ms < 400; ++ms) {
    const std::string text = Encode(TextOf(RandomBytes(engine, 60)), ms);
    for (const Triple& t : ReadEncoderText(text)) {
      if (t.value >= 100) continue;
      ASSERT_TRUE(t.first >= '3' && t.first <= '9');
      ++counts[t.first - '3'];
      ++total;
    }
  }
  double chiSquare = 0;
  const double expected = total / 7.0;
  for (unsigned c : counts) {
    EXPECT_GT(c, 0u);
    chiSquare += (c - expected) * (c - expected) / expected;
  }
  EXPECT_LT(chiSquare, 22.46) << "mask digits far from uniform over " << total << " triples";
}

TEST(Encoder, EveryByteValueIsEncodedWithoutAZeroInTheText) {
  std::string all;
  for (int v = 0; v < 254; ++v)
    all += static_cast<char>(v == 0 ? 255 : v);
  all[10] = '\0';
  for (std::uint32_t ms : {3u, 4u, 5u}) {
    CText text = EncodePasswordSeeded(TextOf(all), ms);
    EXPECT_EQ(std::strlen(text), EncodedLength(254));
    ReleaseText(text);
  }
}

TEST(FormatTriple, WritesEveryValueWithItsMaskDigitAndAZero) {
  for (int v = 0; v < 256; ++v) {
    for (std::uint8_t mask = 0; mask < 7; ++mask) {
      char out[5] = {'#', '#', '#', '#', '#'};
      FormatTriple(static_cast<std::uint8_t>(v), mask, out);
      std::string expected = std::to_string(v);
      expected.insert(0, 3 - expected.size(), '0');
      if (v < 100) expected[0] = static_cast<char>('3' + mask);
      ASSERT_EQ(std::string(out, 3), expected) << "value " << v << " mask " << int{mask};
      ASSERT_EQ(out[3], '\0');
      ASSERT_EQ(out[4], '#');
    }
  }
}

TEST(ReleaseText, AcceptsNull) {
  ReleaseText(nullptr);
}

}  // namespace
}  // namespace pwscramble
