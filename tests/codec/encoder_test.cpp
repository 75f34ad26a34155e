// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/arch/dispatch.h"
#include "codec/internal.h"
#include "codec/random.h"
#include "codec_support.h"
#include "format_oracle.h"

namespace pwscramble::codec {
namespace {

using pwscramble_test::EncodeText;
using pwscramble_test::RandomBytes;
using pwscramble_test::SealedText;
using pwscramble_test::StringOf;
using pwscramble_test::TextOf;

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

struct EncoderCase {
  std::size_t length;
  std::uint64_t seed;
};

class EncoderFormat : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderFormat, WritesTheSaltedScrambledPasswordAsTriples) {
  const std::size_t length = GetParam().length;
  const std::uint64_t seed = GetParam().seed;
  std::mt19937 engine(static_cast<std::uint32_t>(length * 1000 + seed % 1000));
  const ShortText password = TextOf(RandomBytes(engine, length));
  const ShortText passwordBefore = password;

  // Exactly the digits and one zero byte are written, and nothing beyond.
  char out[kMaxEncodedDigits + 16];
  std::memset(out, '#', sizeof out);
  const std::size_t digits = EncodePasswordInto(password, seed, out);
  ASSERT_EQ(digits, EncodedLength(length));
  ASSERT_EQ(digits, length == 255 ? 6u : 3 * (length + 3));
  ASSERT_EQ(out[digits], '\0');
  for (std::size_t i = digits + 1; i < sizeof out; ++i)
    ASSERT_EQ(out[i], '#') << "byte " << i << " written, length " << length;
  const std::string text(out, digits);
  EXPECT_EQ(std::memcmp(&password, &passwordBefore, sizeof password), 0);

  const std::vector<Triple> triples = ReadEncoderText(text);
  ASSERT_FALSE(HasFailure());

  // The salts come from the generator's first output; then every triple, in writing order,
  // takes one draw, which is its mask digit when its value is below 100.
  EncodingDraws draws(seed);
  const std::uint8_t leadSalt = draws.LeadSalt();
  const std::uint8_t tailSalt = draws.TailSalt();
  EXPECT_EQ(triples.front().value, leadSalt);
  EXPECT_EQ(triples.back().value, tailSalt);
  std::vector<std::uint8_t> draw(triples.size() + kDigitsADraw);
  draws.Digits(draw.data(), triples.size());
  for (std::size_t t = 0; t < triples.size(); ++t) {
    const char mask = static_cast<char>('3' + draw[t]);
    if (triples[t].value < 100) {
      ASSERT_EQ(triples[t].first, mask) << "triple " << t;
    }
  }

  if (length == 255) return;  // the two salts and nothing between them
  ASSERT_EQ(triples.size(), length + 3);
  EXPECT_EQ(static_cast<std::size_t>(triples[1].value ^ tailSalt), length) << "the length byte";
  // Body byte k (1-based) is salted with the tail salt when k is odd and the lead salt when even.
  ShortText work{};
  for (std::size_t k = 1; k <= length + 1; ++k)
    work.bytes[k - 1] = static_cast<std::uint8_t>(triples[k].value ^ (k % 2 ? tailSalt : leadSalt));
  pwscramble_oracle::ScrambleInverse(work);
  EXPECT_EQ(StringOf(work), StringOf(password));
}

std::vector<EncoderCase> EncoderCases() {
  std::vector<EncoderCase> cases;
  for (std::size_t length : {0u, 1u, 2u, 3u, 128u, 253u, 254u, 255u})
    for (std::uint64_t seed : {0ull, 1ull, 86400000ull, 0xFFFFFFFFull, ~0ull})
      cases.push_back({length, seed});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, EncoderFormat, testing::ValuesIn(EncoderCases()),
                         [](const testing::TestParamInfo<EncoderCase>& param) {
                           // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
                           // about "L" + std::string.
                           std::string name = "L";
                           name += std::to_string(param.param.length);
                           name += "_seed";
                           name += std::to_string(param.param.seed);
                           return name;
                         });

TEST(Encoder, ShortTextsHaveTheExpectedShape) {
  // The empty password: lead salt, the body triple (0 XOR tail salt) and the tail salt.
  const std::vector<Triple> empty = ReadEncoderText(EncodeText("", 42));
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[1].value, empty[2].value);
  // One character: the length byte is 1 XOR the tail salt.
  const std::vector<Triple> one = ReadEncoderText(EncodeText("x", 42));
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(one[1].value, 1 ^ one[3].value);
  EXPECT_EQ(one[0].value, empty[0].value) << "one seed, one pair of salts";
}

TEST(Encoder, TheSeedAloneDecidesTheText) {
  const std::string password = "correct horse";
  std::set<std::string> texts;
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    const std::string text = EncodeText(password, seed);
    EXPECT_EQ(EncodeText(password, seed), text) << "seed " << seed;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 300u) << "two seeds gave the same text";
  // The high half of the seed counts as much as the low half.
  EXPECT_NE(EncodeText(password, 1ull << 32), EncodeText(password, 0));
  EXPECT_NE(EncodeText(password, 0x8000000000000000ull), EncodeText(password, 0));
}

// Drawn by the tool's encoder and sealed by the library's, over many lines.
TEST(Encoder, MaskDigitsAreSpreadOverThreeToNine) {
  for (const bool sealed : {false, true}) {
    std::mt19937 engine(11);
    unsigned counts[7] = {};
    unsigned total = 0;
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
      const std::string password = RandomBytes(engine, 60);
      const std::string text = sealed ? SealedText(password, seed) : EncodeText(password, seed);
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
    // The chi-square critical value for 6 degrees of freedom at p = 0.001; the seeds are fixed.
    EXPECT_LT(chiSquare, 22.46) << "mask digits far from uniform over " << total << " triples"
                                << (sealed ? ", sealed" : ", drawn");
  }
}

TEST(Encoder, EveryImplementationWritesTheSameText) {
  const std::vector<Implementation> implementations = pwscramble_test::EveryImplementation();
  if (implementations.size() < 2) GTEST_SKIP() << "one implementation in this build or processor";
  std::mt19937 engine(7);
  for (std::size_t length = 0; length <= 255; ++length) {
    const ShortText password = TextOf(RandomBytes(engine, length));
    for (std::uint64_t seed : {0ull, 3ull, 0xDEADBEEFull}) {
      for (const MaskDigits masks : {MaskDigits::kDrawn, MaskDigits::kSealed}) {
        char scalar[kMaxEncodedDigits + 1];
        const std::size_t digits =
            scalar::Encode(password.bytes + 1, password.bytes[0], seed, masks, scalar);
        for (const Implementation implementation : implementations) {
          const pwscramble_test::UsingImplementation taken(implementation);
          char other[kMaxEncodedDigits + 1];
          ASSERT_EQ(Encode(password.bytes + 1, password.bytes[0], seed, masks, other), digits)
              << NameOf(implementation);
          ASSERT_EQ(std::string(other, digits + 1), std::string(scalar, digits + 1))
              << NameOf(implementation) << ": length " << length << " seed " << seed << " sealed "
              << (masks == MaskDigits::kSealed);
        }
      }
    }
  }
}

}  // namespace
}  // namespace pwscramble::codec
