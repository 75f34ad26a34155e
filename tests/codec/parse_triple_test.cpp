// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "codec/internal.h"
#include "codec/paths.h"
#include "codec_support.h"

namespace pwscramble {

// A path as the tests' names show it; found through its type's namespace.
void PrintTo(const CodecPath& path, std::ostream* out) {
  *out << path.name;
}

namespace {

using pwscramble_test::Visible;

struct Reading {
  bool ok;
  std::uint8_t byte;
  std::string after;  // the three characters as the reader leaves them
};

// Runs ParseTriple on the three characters with guard bytes behind them, which it must neither
// need nor write.
Reading Parse(const std::string& three) {
  char buffer[5];
  std::memcpy(buffer, three.data(), 3);
  buffer[3] = '#';
  buffer[4] = '#';
  const TripleReading r = ParseTriple(buffer);
  EXPECT_EQ(buffer[3], '#') << Visible(three);
  EXPECT_EQ(buffer[4], '#') << Visible(three);
  return {r.ok, r.byte, std::string(buffer, 3)};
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

// What the reader accepts, by the table of forms: after a first character above '2' stands
// for the hundreds digit 0, exactly these read.
std::optional<std::uint8_t> ExpectedReading(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) {
  if (c0 > '2') c0 = '0';
  const auto dec = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
  const auto hex = [](std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  const auto hexValue = [](std::uint8_t c) {
    return c <= '9' ? c - '0' : c <= 'F' ? c - 'A' + 10 : c - 'a' + 10;
  };
  const auto sign = [](std::uint8_t c) { return c == '+' || c == '-'; };
  const auto signed_ = [](std::uint8_t s, int v) { return s == '-' ? -v : v; };
  int v;
  if (dec(c0) && dec(c1) && dec(c2))
    v = (c0 - '0') * 100 + (c1 - '0') * 10 + (c2 - '0');
  else if (c0 == ' ' && dec(c1) && dec(c2))
    v = (c1 - '0') * 10 + (c2 - '0');
  else if (c0 == ' ' && c1 == ' ' && dec(c2))
    v = c2 - '0';
  else if (sign(c0) && dec(c1) && dec(c2))
    v = signed_(c0, (c1 - '0') * 10 + (c2 - '0'));
  else if (c0 == ' ' && sign(c1) && dec(c2))
    v = signed_(c1, c2 - '0');
  else if (c0 == '$' && hex(c1) && hex(c2))
    v = hexValue(c1) * 16 + hexValue(c2);
  else if (c0 == ' ' && c1 == '$' && hex(c2))
    v = hexValue(c2);
  else if (sign(c0) && c1 == '$' && hex(c2))
    v = signed_(c0, hexValue(c2));
  else
    return std::nullopt;
  return static_cast<std::uint8_t>(v & 0xFF);
}

TEST(ParseTriple, AgreesWithTheFormsOnEveryThreeBytes) {
  int mismatches = 0;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned c = 0; c < 256; ++c) {
        const auto c0 = static_cast<std::uint8_t>(a);
        const auto c1 = static_cast<std::uint8_t>(b);
        const auto c2 = static_cast<std::uint8_t>(c);
        char buffer[4] = {static_cast<char>(c0), static_cast<char>(c1), static_cast<char>(c2), '#'};
        const TripleReading r = ParseTriple(buffer);
        const std::optional<std::uint8_t> expected = ExpectedReading(c0, c1, c2);
        // The first character becomes '0' exactly when its code is above 50; the others stay.
        const std::uint8_t firstAfter = c0 > '2' ? '0' : c0;
        const bool agrees = r.ok == expected.has_value() && (!r.ok || r.byte == *expected) &&
                            static_cast<std::uint8_t>(buffer[0]) == firstAfter &&
                            static_cast<std::uint8_t>(buffer[1]) == c1 &&
                            static_cast<std::uint8_t>(buffer[2]) == c2 && buffer[3] == '#';
        if (!agrees && ++mismatches <= 10)
          ADD_FAILURE() << Visible(std::string{static_cast<char>(c0), static_cast<char>(c1),
                                               static_cast<char>(c2)})
                        << ": ok " << r.ok << " byte " << int{r.byte} << ", left as "
                        << Visible(std::string(buffer, 3));
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// One test a path, so that the paths' runs of this, the longest test, go side by side.
class EveryPathReads : public testing::TestWithParam<CodecPath> {};

INSTANTIATE_TEST_SUITE_P(ParseTriple, EveryPathReads,
                         testing::ValuesIn(pwscramble_test::EveryPath()),
                         [](const testing::TestParamInfo<CodecPath>& path) {
                           std::string name = path.param.name;
                           for (char& c : name)
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           return name;
                         });

TEST_P(EveryPathReads, EveryThreeBytesInTheEncodersFormAndStopsAtAnyOther) {
  // Each three bytes stand at one place of 32, 24 or 12 triples that are otherwise all "917", so
  // that a vector path meets them in every lane and part of its vectors of either width: the
  // path reads them like the forms table, or stops right before them and leaves them as they are,
  // and reads a text that stays as it is to the same values.
  const CodecPath& path = GetParam();
  constexpr std::size_t kTriples = 32;
  std::string unread, readText;
  for (std::size_t t = 0; t < kTriples; ++t) {
    unread += "917";
    readText += "017";
  }
  int mismatches = 0;
  for (std::uint32_t bytes = 0; bytes < (1u << 24); ++bytes) {
    const auto c0 = static_cast<std::uint8_t>(bytes >> 16);
    const auto c1 = static_cast<std::uint8_t>(bytes >> 8);
    const auto c2 = static_cast<std::uint8_t>(bytes);
    // 32 triples fill the vector path's groups; 12 and 24 make its two last groups overlap.
    const std::size_t count = bytes % 3 == 0 ? kTriples : bytes % 3 == 1 ? 12 : 24;
    const std::size_t place = (bytes ^ (bytes >> 5)) % count;
    char text[3 * kTriples];
    std::memcpy(text, unread.data(), sizeof text);
    char* const triple = text + 3 * place;
    triple[0] = static_cast<char>(c0);
    triple[1] = static_cast<char>(c1);
    triple[2] = static_cast<char>(c2);
    // The reading of a text that stays as it is comes first, and must give the same values.
    std::uint8_t left[kTriples];
    std::memset(left, 17, sizeof left);
    left[place] = 0;
    const std::size_t readLeft = ReadTriplesOn(path, static_cast<const char*>(text), count, left);
    std::uint8_t out[kTriples];
    std::memset(out, 17, sizeof out);
    out[place] = 0;
    const std::size_t read = ReadTriplesOn(path, text, count, out);
    const bool sameAsLeft = readLeft == read && std::memcmp(left, out, sizeof out) == 0;
    const bool encoderForm = c0 >= '0' && c1 >= '0' && c1 <= '9' && c2 >= '0' && c2 <= '9';
    bool agrees = read == (encoderForm ? count : place) &&
                  std::memcmp(text, readText.data(), 3 * place) == 0 &&
                  std::memcmp(triple + 3, (encoderForm ? readText : unread).data(),
                              3 * (count - place - 1)) == 0 &&
                  static_cast<std::uint8_t>(triple[0]) == (encoderForm && c0 > '2' ? '0' : c0) &&
                  static_cast<std::uint8_t>(triple[1]) == c1 &&
                  static_cast<std::uint8_t>(triple[2]) == c2;
    agrees = agrees && sameAsLeft;
    for (std::size_t t = 0; t < count && agrees; ++t)
      agrees = t == place || out[t] == 17;
    // After the values read, nothing or zero bytes.
    for (std::size_t t = count; t < kTriples && agrees; ++t)
      agrees = out[t] == 17 || out[t] == 0;
    if (agrees && encoderForm) {
      const std::optional<std::uint8_t> expected = ExpectedReading(c0, c1, c2);
      agrees = expected && out[place] == *expected;
    }
    if (!agrees && ++mismatches <= 10)
      ADD_FAILURE() << path.name << ": "
                    << Visible(std::string{static_cast<char>(c0), static_cast<char>(c1),
                                           static_cast<char>(c2)})
                    << " at triple " << place << " of " << count << ": read " << read;
  }
  EXPECT_EQ(mismatches, 0) << path.name;
}

}  // namespace
}  // namespace pwscramble
