#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/random.h"

namespace pwscramble {
namespace {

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

TEST(RandomSource, DrawsStayBelowTheBound) {
  const std::uint32_t bounds[] = {1,   2,   3,       7,           100,        255,
                                  256, 257, 1000003, 0x80000000u, 0xFFFFFFFFu};
  RandomSource source;
  Reseed(source, 99);
  for (std::uint32_t bound : bounds) {
    std::uint32_t highest = 0;
    for (int i = 0; i < 20000; ++i) {
      const std::uint32_t r = RandomBelow(source, bound);
      ASSERT_LT(r, bound);
      if (r > highest) highest = r;
    }
    // The top of the range is reached too, not just the bottom (small bounds only).
    if (bound <= 257) {
      EXPECT_EQ(highest, bound - 1) << "bound " << bound;
    }
  }
}

TEST(RandomSource, OneSeedGivesOneSequence) {
  RandomSource a;
  RandomSource b;
  Reseed(a, 0x12345678u);
  Reseed(b, 0x12345678u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(RandomBelow(a, 256), RandomBelow(b, 256));
    ASSERT_EQ(RandomDigit(a), RandomDigit(b));
  }
  // Reseeding starts the sequence over, whatever was drawn before.
  Reseed(a, 5);
  const std::uint32_t first = RandomBelow(a, 1000);
  RandomDigit(a);
  Reseed(a, 5);
  EXPECT_EQ(RandomBelow(a, 1000), first);
}

// Critical values of the chi-square distribution at p = 0.001: a uniform source exceeds them
// once in a thousand seeds, and these seeds are fixed.
constexpr double kChiSquare6 = 22.46;
constexpr double kChiSquare255 = 330.5;

TEST(RandomSource, SaltsAndMaskDigitsAreUniform) {
  struct Case {
    const char* what;
    unsigned categories;
    double limit;
    unsigned (*draw)(RandomSource&);
  };
  const Case cases[] = {
      {"RandomBelow(7)", 7, kChiSquare6,
       [](RandomSource& s) -> unsigned { return RandomBelow(s, 7); }},
      {"RandomBelow(256)", 256, kChiSquare255,
       [](RandomSource& s) -> unsigned { return RandomBelow(s, 256); }},
      {"RandomDigit", 7, kChiSquare6, [](RandomSource& s) -> unsigned { return RandomDigit(s); }},
  };
  for (const Case& c : cases) {
    RandomSource source;
    Reseed(source, 2024);
    std::vector<unsigned> counts(c.categories, 0);
    const unsigned draws = 400 * c.categories;
    for (unsigned i = 0; i < draws; ++i) {
      const unsigned r = c.draw(source);
      ASSERT_LT(r, c.categories) << c.what;
      ++counts[r];
    }
    EXPECT_LT(ChiSquare(counts, draws), c.limit) << c.what;
  }
}

TEST(RandomSource, DigitBatchesMatchSingleDigits) {
  RandomSource a;
  RandomSource b;
  Reseed(a, 77);
  Reseed(b, 77);
  std::uint8_t batch[100];
  DrawDigits(a, batch, 100);
  for (std::uint8_t digit : batch)
    ASSERT_EQ(digit, RandomDigit(b));
  EXPECT_EQ(RandomBelow(a, 256), RandomBelow(b, 256)) << "the source moved on differently";
}

}  // namespace
}  // namespace pwscramble
