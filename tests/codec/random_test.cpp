// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/random.h"

namespace pwscramble {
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

TEST(RandomSource, DrawsStayBelowTheBoundAndReachItsTop) {
  const std::uint32_t bounds[] = {1,   2,   3,       7,           100,        255,
                                  256, 257, 1000003, 0x80000000u, 0xFFFFFFFFu};
  RandomSource source{99};
  for (std::uint32_t bound : bounds) {
    std::uint32_t highest = 0;
    for (int i = 0; i < 20000; ++i) {
      const std::uint32_t r = RandomBelow(source, bound);
      ASSERT_LT(r, bound);
      if (r > highest) highest = r;
    }
    if (bound <= 257) {
      EXPECT_EQ(highest, bound - 1) << "bound " << bound;
    }
  }
}

TEST(RandomSource, IsTheHighWordOfTheProductWhenNothingIsRejected) {
  // Lemire's reduction: the draw is the high 64 bits of the 128-bit product of the output and
  // the bound; a plain modulo would give other values.
  for (std::uint32_t bound : {7u, 256u, 1000003u}) {
    RandomSource a{42};
    RandomSource b{42};
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t output = Next64(b);
      const auto expected =
          static_cast<std::uint32_t>((static_cast<Unsigned128>(output) * bound) >> 64);
      // A rejection (a low word below 2^64 mod bound) is too rare to meet with these seeds.
      ASSERT_EQ(RandomBelow(a, bound), expected) << "bound " << bound << " draw " << i;
    }
  }
}

// Pearson's statistic of counts against equal expectations.
double ChiSquare(const std::vector<unsigned>& counts, unsigned draws) {
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double sum = 0;
  for (unsigned c : counts) {
    const double d = static_cast<double>(c) - expected;
    sum += d * d / expected;
  }
  return sum;
}

TEST(RandomSource, SaltsAndMaskDigitsAreUniform) {
  // Critical values of the chi-square distribution at p = 0.001: a uniform source exceeds them
  // once in a thousand seeds, and these seeds are fixed.
  struct Case {
    std::uint32_t bound;
    double limit;
  };
  for (const Case& c : {Case{7, 22.46}, Case{256, 330.5}}) {
    RandomSource source{2024};
    std::vector<unsigned> counts(c.bound, 0);
    const unsigned draws = 400 * c.bound;
    for (unsigned i = 0; i < draws; ++i)
      ++counts[RandomBelow(source, c.bound)];
    EXPECT_LT(ChiSquare(counts, draws), c.limit) << "bound " << c.bound;
  }
}

}  // namespace
}  // namespace pwscramble
