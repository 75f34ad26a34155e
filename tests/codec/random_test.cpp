// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/random.h"

namespace pwscramble::codec {
namespace {

TEST(RandomSource, IsSplitMix64) {
  // The first outputs of SplitMix64 from state 0 and from state 1234567, as the published
  // reference implementation gives them: one seed must give one text in every build.
  RandomSource zero{0};
  EXPECT_EQ(Next64(zero), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(Next64(zero), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(Next64(zero), 0x06C45D188009454Full);
  RandomSource other{1234567};
  EXPECT_EQ(Next64(other), 0x599ED017FB08FC85ull);
  EXPECT_EQ(Next64(other), 0x2C73F08458540FA5ull);
}

// Successive seeds of one source give encodings whose salts are that source's successive outputs.
TEST(RandomSource, SeedsOfARunGiveItsOutputs) {
  RandomSource seeds{1234567};
  RandomSource outputs{1234567};
  for (int line = 0; line < 3; ++line) {
    const EncodingDraws draws(NextSeed(seeds));
    const std::uint64_t output = Next64(outputs);
    EXPECT_EQ(draws.LeadSalt(), output & 0xFF);
    EXPECT_EQ(draws.TailSalt(), (output >> 8) & 0xFF);
  }
}

// The draws of an encoding by their rule, one 32-bit half at a time with a plain division:
// salts from the first output's two low bytes; then each half below 2 * 7^11, taken modulo
// 7^11, gives its eleven base-7 digits lowest first, and a higher half gives none.
std::vector<unsigned> DigitsByTheRule(std::uint64_t seed, std::size_t count, unsigned salts[2],
                                      unsigned& dropped) {
  RandomSource source{seed};
  const std::uint64_t first = Next64(source);
  salts[0] = static_cast<unsigned>(first & 0xFF);
  salts[1] = static_cast<unsigned>((first >> 8) & 0xFF);
  std::vector<unsigned> digits;
  dropped = 0;
  while (digits.size() < count) {
    const std::uint64_t output = Next64(source);
    for (const std::uint64_t half : {output & 0xFFFFFFFFu, output >> 32u}) {
      if (half >= 2ull * 1977326743ull) {
        ++dropped;
        continue;
      }
      std::uint64_t rest = half % 1977326743ull;
      for (int d = 0; d < 11; ++d, rest /= 7)
        digits.push_back(static_cast<unsigned>(rest % 7));
    }
  }
  digits.resize(count);
  return digits;
}

TEST(EncodingDraws, FollowTheirRule) {
  unsigned droppedInAll = 0;
  for (std::uint64_t seed : {0ull, 1ull, 42ull, 86400000ull, ~0ull}) {
    unsigned salts[2];
    unsigned dropped = 0;
    const std::vector<unsigned> expected = DigitsByTheRule(seed, 400, salts, dropped);
    droppedInAll += dropped;
    // Any count: a block ends inside a draw's eleven digits as often as not.
    for (std::size_t count : {expected.size(), std::size_t{1}, std::size_t{23}}) {
      EncodingDraws draws(seed);
      EXPECT_EQ(draws.LeadSalt(), salts[0]) << "seed " << seed;
      EXPECT_EQ(draws.TailSalt(), salts[1]) << "seed " << seed;
      std::vector<std::uint8_t> block(count + kDigitsADraw, 99);
      draws.Digits(block.data(), count);
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(block[i], expected[i]) << "seed " << seed << " draw " << i;
    }
  }
  EXPECT_GT(droppedInAll, 0u) << "no half was dropped: the seeds do not show the rejection";
}

// Pearson's statistic of counts against equal expectations.
double ChiSquare(const std::vector<unsigned>& counts) {
  unsigned draws = 0;
  for (unsigned c : counts)
    draws += c;
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double sum = 0;
  for (unsigned c : counts) {
    const double d = static_cast<double>(c) - expected;
    sum += d * d / expected;
  }
  return sum;
}

TEST(EncodingDraws, SaltsAndMaskDigitsAreUniformOverConsecutiveSeeds) {
  // The tool seeds with consecutive millisecond counts, so the tables are over seeds 0 to
  // 102399: the lead salt, the tail salt, and the mask digit draws of the triples of a
  // 254-byte password. The limits are the chi-square critical values at p = 0.001 (255 and 6
  // degrees of freedom); the seeds are fixed.
  constexpr unsigned kSeeds = 400 * 256;
  std::vector<unsigned> lead(256, 0);
  std::vector<unsigned> tail(256, 0);
  std::vector<unsigned> masks(7, 0);
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    EncodingDraws draws(seed);
    ++lead[draws.LeadSalt()];
    ++tail[draws.TailSalt()];
    std::uint8_t draw[257 + kDigitsADraw];
    draws.Digits(draw, 257);
    for (int t = 0; t < 257; ++t)
      ++masks[draw[t]];
  }
  const double leadFigure = ChiSquare(lead);
  const double tailFigure = ChiSquare(tail);
  const double maskFigure = ChiSquare(masks);
  RecordProperty("chi_square_lead_salt", testing::PrintToString(leadFigure));
  RecordProperty("chi_square_tail_salt", testing::PrintToString(tailFigure));
  RecordProperty("chi_square_mask_digits", testing::PrintToString(maskFigure));
  EXPECT_LT(leadFigure, 330.5) << "lead salt";
  EXPECT_LT(tailFigure, 330.5) << "tail salt";
  EXPECT_LT(maskFigure, 22.46) << "mask digits";
}

}  // namespace
}  // namespace pwscramble::codec
