// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "codec/arch/dispatch.h"
#include "codec/decoder.h"
#include "codec/internal.h"
#include "codec_support.h"
#include "format_oracle.h"

namespace pwscramble::codec {

// An implementation as the tests' names show it; found through its type's namespace.
void PrintTo(Implementation implementation, std::ostream* out) {
  *out << NameOf(implementation);
}

namespace {

using pwscramble_test::Visible;

struct Reading {
  bool ok;
  std::uint8_t byte;
};

// The decoder's reading of one triple, the three characters followed by bytes that would read
// as digits, which it must not take.
Reading Parse(const std::string& three) {
  char buffer[5];
  std::memcpy(buffer, three.data(), 3);
  buffer[3] = '1';
  buffer[4] = '1';
  const int value = TripleValue(buffer);
  return {value >= 0, static_cast<std::uint8_t>(value)};
}

struct AcceptedCase {
  std::string triple;
  std::uint8_t byte;
};

TEST(ParseTriple, ReadsEveryAcceptedForm) {
  const AcceptedCase cases[] = {
      {"012", 12},
      {"112", 112},
      {"255", 255},
      {"000", 0},
      {"299", 43},
      {"256", 0},
      {"200", 200},
      {"312", 12},
      {"912", 12},
      {"A12", 12},
      {"z99", 99},
      {"\xC8"
       "12",
       12},
      {"\xFF"
       "00",
       0},
      {" 12", 12},
      {" 00", 0},
      {"  7", 7},
      {"  0", 0},
      {"+12", 12},
      {"+99", 99},
      {"-01", 255},
      {"-12", 244},
      {"-99", 157},
      {"-00", 0},
      {" -1", 255},
      {" +9", 9},
      {" -0", 0},
      {"$FF", 255},
      {"$ff", 255},
      {"$fF", 255},
      {"$1A", 26},
      {"$00", 0},
      {"$a0", 160},
      {" $F", 15},
      {" $0", 0},
      {"-$F", 241},
      {"+$F", 15},
      {"-$1", 255},
      {"-$0", 0},
      {"+$a", 10},
  };
  for (const AcceptedCase& c : cases) {
    const Reading r = Parse(c.triple);
    EXPECT_TRUE(r.ok) << Visible(c.triple);
    EXPECT_EQ(r.byte, c.byte) << Visible(c.triple);
  }
}

TEST(ParseTriple, RejectsEveryOtherForm) {
  const std::string failing[] = {
      "1 2",
      "12 ",
      "   ",
      "+-1",
      "- 1",
      "$G1",
      "$  ",
      "\t12",
      "1\t2",
      "12\t",
      std::string("1\0"
                  "2",
                  3),
      std::string("12\0", 3),
      std::string("\0"
                  "12",
                  3),
      std::string(" \0"
                  "1",
                  3),
      " +",
      " + ",
      "  +",
      "  -",
      "+  ",
      " +$",
      "+$ ",
      "$",
      "$ 1",
      "$1 ",
      " $ ",
      "$$1",
      "--1",
      "++1",
      "1+2",
      "12-",
      "1$2",
      "+$G",
      "-$g",
      " $G",
      "!12",
      "/12",
      "#12",
      // A control byte before "12": an octal escape ends after three digits.
      "\00112",
      "\03712",
      "0x1",
      "1e2",
      "0 1",
      "0+1",
      "1A2",
      "12A",
      " 1 ",
      " 1A",
      "  $",
      "  A",
  };
  for (const std::string& triple : failing) {
    std::string three = triple;
    three.resize(3, '\0');  // shorter literals end in zero bytes, which never read
    const Reading r = Parse(three);
    EXPECT_FALSE(r.ok) << Visible(three) << " read as " << int{r.byte};
  }
}

TEST(ParseTriple, AgreesWithTheFormsOnEveryThreeBytes) {
  int mismatches = 0;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned c = 0; c < 256; ++c) {
        const auto c0 = static_cast<std::uint8_t>(a);
        const auto c1 = static_cast<std::uint8_t>(b);
        const auto c2 = static_cast<std::uint8_t>(c);
        const char triple[3] = {static_cast<char>(c0), static_cast<char>(c1),
                                static_cast<char>(c2)};
        const int value = TripleValue(triple);
        const std::optional<std::uint8_t> expected = pwscramble_oracle::TripleByRule(c0, c1, c2);
        const bool agrees = expected ? value == *expected : value == PWSCRAMBLE_ERROR_NOT_ENCODED;
        if (!agrees && ++mismatches <= 10)
          ADD_FAILURE() << Visible(std::string(triple, 3)) << ": read as " << value;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// One test an implementation, so that their runs of this, the longest test, go side by side.
class EveryImplementationReads : public testing::TestWithParam<Implementation> {};

INSTANTIATE_TEST_SUITE_P(ParseTriple, EveryImplementationReads,
                         testing::ValuesIn(pwscramble_test::EveryImplementation()),
                         [](const testing::TestParamInfo<Implementation>& implementation) {
                           std::string name = NameOf(implementation.param);
                           for (char& c : name)
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           return name;
                         });

TEST_P(EveryImplementationReads, EveryThreeBytesInTheEncodersFormAndStopsAtAnyOther) {
  // Each three bytes stand at one place of 32, 24 or 12 triples that are otherwise all "917", so
  // that a vector implementation meets them in every lane and part of its vectors of either
  // width: it reads them like the forms table, or stops right before them.
  const pwscramble_test::UsingImplementation taken(GetParam());
  constexpr std::size_t kTriples = 32;
  std::string unread;
  for (std::size_t t = 0; t < kTriples; ++t)
    unread += "917";
  int mismatches = 0;
  for (std::uint32_t bytes = 0; bytes < (1u << 24); ++bytes) {
    const auto c0 = static_cast<std::uint8_t>(bytes >> 16);
    const auto c1 = static_cast<std::uint8_t>(bytes >> 8);
    const auto c2 = static_cast<std::uint8_t>(bytes);
    // 32 triples fill the vector implementations' groups; 12 and 24 make its two last groups
    // overlap.
    const std::size_t count = bytes % 3 == 0 ? kTriples : bytes % 3 == 1 ? 12 : 24;
    const std::size_t place = (bytes ^ (bytes >> 5)) % count;
    char text[3 * kTriples];
    std::memcpy(text, unread.data(), sizeof text);
    char* const triple = text + 3 * place;
    triple[0] = static_cast<char>(c0);
    triple[1] = static_cast<char>(c1);
    triple[2] = static_cast<char>(c2);
    std::uint8_t out[kTriples];
    std::memset(out, 17, sizeof out);
    out[place] = 0;
    const std::size_t read = ReadTriples(text, count, out);
    const bool encoderForm = c0 >= '0' && c1 >= '0' && c1 <= '9' && c2 >= '0' && c2 <= '9';
    bool agrees = read == (encoderForm ? count : place);
    for (std::size_t t = 0; t < count && agrees; ++t)
      agrees = t == place || out[t] == 17;
    // After the values read, nothing or zero bytes.
    for (std::size_t t = count; t < kTriples && agrees; ++t)
      agrees = out[t] == 17 || out[t] == 0;
    if (agrees && encoderForm) {
      const std::optional<std::uint8_t> expected = pwscramble_oracle::TripleByRule(c0, c1, c2);
      agrees = expected && out[place] == *expected;
    }
    if (!agrees && ++mismatches <= 10)
      ADD_FAILURE() << NameOf(GetParam()) << ": "
                    << Visible(std::string{static_cast<char>(c0), static_cast<char>(c1),
                                           static_cast<char>(c2)})
                    << " at triple " << place << " of " << count << ": read " << read;
  }
  EXPECT_EQ(mismatches, 0) << NameOf(GetParam());
}

}  // namespace
}  // namespace pwscramble::codec
