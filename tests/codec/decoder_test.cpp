// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/internal.h"
#include "codec_support.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {
namespace {

using pwscramble_test::EncodeText;
using pwscramble_test::GuardedBytes;
using pwscramble_test::RandomBytes;
using pwscramble_test::StringOf;
using pwscramble_test::TextOf;
using pwscramble_test::TriplesOf;
using pwscramble_test::Visible;

// The text with every mask digit (a first character 3 to 9) turned into 0, as a successful
// decoding leaves it.
std::string MasksCleared(std::string text) {
  for (std::size_t t = 0; t < text.size(); t += 3)
    if (text[t] >= '3' && text[t] <= '9') text[t] = '0';
  return text;
}

TEST(Decoder, RestoresEveryPasswordOfUpTo254Bytes) {
  std::mt19937 engine(31337);
  for (std::size_t length = 0; length <= kMaxPasswordLength; ++length) {
    for (std::uint64_t seed : {0ull, 1ull, 999ull, 0x7FFFFFFFull, ~0ull}) {
      SCOPED_TRACE(testing::Message() << "length " << length << " seed " << seed);
      const std::string password = RandomBytes(engine, length);
      const std::string encoded = EncodeText(password, seed);
      ASSERT_EQ(encoded.size(), 3 * (length + 3));

      std::vector<char> text(encoded.begin(), encoded.end());
      text.push_back('\0');
      ShortText decoded;
      ASSERT_TRUE(DecodeChecked(text.data(), decoded));
      ASSERT_EQ(StringOf(decoded), password);
      // Only the mask digits changed, and the text still decodes to the same password.
      const std::string after(text.data(), text.size() - 1);
      ASSERT_EQ(after, MasksCleared(encoded));
      ASSERT_EQ(text.back(), '\0');
      ASSERT_EQ(StringOf(DecodePassword(text.data())), password) << "second decoding";
      ASSERT_EQ(std::string(text.data(), text.size() - 1), after);
    }
  }
}

TEST(Decoder, ReadsATextThatAnEarlierVersionWrote) {
  // Written by the encoder of an earlier version: the format, not this build's encoder, decides
  // what it holds.
  std::string text = "306169301147207106537114877972198780567162";
  EXPECT_EQ(StringOf(DecodePassword(text.data())), "Tr0ub4dor&3");
}

TEST(Decoder, TheEmptyPasswordAndThe255BytePassword) {
  std::string text = EncodeText("", 5);
  ASSERT_EQ(text.size(), 9u);
  ShortText decoded = TextOf("stale");
  EXPECT_TRUE(DecodeChecked(text.data(), decoded)) << "the empty password is not a rejection";
  EXPECT_EQ(Length(decoded), 0u);

  // The salts alone: no length byte, so nothing to decode.
  text = EncodeText(std::string(255, 'p'), 5);
  ASSERT_EQ(text.size(), 6u);
  decoded = TextOf("stale");
  EXPECT_FALSE(DecodeChecked(text.data(), decoded));
  EXPECT_EQ(Length(decoded), 0u);
}

TEST(Decoder, NullGivesTheEmptyText) {
  EXPECT_EQ(Length(DecodePassword(nullptr)), 0u);
  ShortText decoded = TextOf("stale");
  EXPECT_FALSE(DecodeChecked(nullptr, decoded));
  EXPECT_EQ(Length(decoded), 0u);
}

struct DecodeCase {
  const char* what;
  std::string input;
  std::string after;  // every byte of the input's buffer, its terminator included, afterwards
  bool accepted;
  std::string password;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  // Lengths that are not a multiple of 3: nothing is read, nothing written.
  for (std::size_t n : {1u, 2u, 4u, 5u, 7u, 8u, 10u, 773u}) {
    const std::string nines(n, '9');
    cases.push_back({"not whole triples", nines, nines + '\0', false, ""});
  }
  cases.push_back({"empty", "", std::string(1, '\0'), false, ""});
  // The last triple is read first: a failure there leaves the first triple's mask digit.
  cases.push_back({"bad last triple", "9129341 2", std::string("9129341 2\0", 10), false, ""});
  cases.push_back(
      {"bad last triple, rewritten", "9129349 2", std::string("9129340 2\0", 10), false, ""});
  // A failed first triple keeps the zero byte written behind it.
  cases.push_back({"bad first triple", "1 2934912",
                   std::string("1 2\0"
                               "34012\0",
                               10),
                   false, ""});
  cases.push_back({"bad first triple, rewritten", "$G2934912",
                   std::string("$G2\0"
                               "34012\0",
                               10),
                   false, ""});
  // One or two triples read but hold no body.
  cases.push_back({"one triple", "912", std::string("012\0", 4), false, ""});
  cases.push_back({"two triples", "912934", std::string("012034\0", 7), false, ""});
  cases.push_back({"two triples, the second bad", "91212 ", std::string("91212 \0", 7), false, ""});
  // A bad body triple ends the text right behind it; the triples after it are not read.
  cases.push_back({"bad body triple", "9129341 2956978923",
                   std::string("0120341 2\0"
                               "56978023\0",
                               19),
                   false, ""});
  cases.push_back({"bad first body triple", "912A 2934923",
                   std::string("0120 2\0"
                               "34023\0",
                               13),
                   false, ""});
  // Length 0 with one more body triple: it must read even though it carries nothing.
  cases.push_back({"bad surplus body triple", "3003001 2300",
                   std::string("0000001 2\0"
                               "00\0",
                               13),
                   false, ""});
  cases.push_back({"readable surplus body triple", "300300345300",
                   std::string("000000045000\0", 13), true, ""});
  // Length 2 with only one byte behind it.
  cases.push_back(
      {"length beyond the body", "300302345300", std::string("000002045000\0", 13), false, ""});
  cases.push_back({"length beyond the body, in other forms", "  0 +2 45  0",
                   std::string("  0 +2 45  0\0", 13), false, ""});
  // The salts are removed from every body byte: length 1 XOR tail salt 7, the byte with the
  // lead salt 9 (body byte 2 is even).
  {
    ShortText one{};
    one.bytes[0] = 1;
    one.bytes[1] = static_cast<std::uint8_t>(200 ^ 9);
    ScrambleInverse(one);
    const std::string salted = TriplesOf({9, 1 ^ 7, 200, 7});
    cases.push_back({"salted", salted, MasksCleared(salted) + '\0', true, StringOf(one)});
  }
  // Longer than 774 digits: rejected before anything is read or written.
  {
    const std::string tooLong = TriplesOf(std::vector<int>(259, 0));
    cases.push_back({"777 digits", tooLong, tooLong + '\0', false, ""});
  }
  // 774 digits, the most the work buffer holds: length 0 and 255 surplus bytes.
  {
    const std::string most = TriplesOf(std::vector<int>(258, 0));
    cases.push_back({"774 digits", most, MasksCleared(most) + '\0', true, ""});
  }
  return cases;
}

TEST(Decoder, RejectsInTheirOrderAndLeavesTheTextAsDescribed) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + Visible(c.input));
    std::vector<char> buffer(c.input.begin(), c.input.end());
    buffer.push_back('\0');
    ShortText decoded = TextOf("stale");
    EXPECT_EQ(DecodeChecked(buffer.data(), decoded), c.accepted);
    EXPECT_EQ(StringOf(decoded), c.password);
    EXPECT_EQ(Visible(std::string(buffer.data(), buffer.size())), Visible(c.after));
    // DecodePassword is the same decoder without the verdict.
    std::vector<char> again(c.input.begin(), c.input.end());
    again.push_back('\0');
    EXPECT_EQ(StringOf(DecodePassword(again.data())), c.password);
    EXPECT_EQ(Visible(std::string(again.data(), again.size())), Visible(c.after));
    // The public decoder gives the same verdict on the caller's text and changes none of it.
    const std::string input = c.input;
    const Result<Password> password = Decode(input);
    ASSERT_EQ(password.ok(), c.accepted);
    if (password) {
      EXPECT_EQ(password->view(), c.password);
    }
    EXPECT_EQ(input, c.input);
  }
}

TEST(Decoder, ReadsTheFormsTheEncoderNeverWrites) {
  // Salts 0 and 0, length 1, the byte 12 written in other forms; the result is the inverse
  // scramble of that byte.
  ShortText one{};
  one.bytes[0] = 1;
  one.bytes[1] = 12;
  ScrambleInverse(one);
  // "\31012" is the byte 0xC8 before "12": an octal escape ends after three digits.
  for (const char* body : {"012", " 12", "+12", "$0C", "A12", "\31012"}) {
    std::string text = std::string("  0") + " +1" + body + "-00";
    EXPECT_EQ(StringOf(DecodePassword(text.data())), StringOf(one)) << Visible(body);
  }
  // A triple that begins with '0' is what a decoded text holds: it reads again.
  std::string text = "000001012000";
  EXPECT_EQ(StringOf(DecodePassword(text.data())), StringOf(one));
}

TEST(Decoder, TheLongestResultFillsTheWholeText) {
  // 256 body bytes with salts 0: the length 255 and 255 bytes, the most the result holds.
  std::vector<int> values = {0, 255};
  ShortText work{};
  work.bytes[0] = 255;
  for (int i = 1; i <= 255; ++i) {
    values.push_back((i * 37) % 256);
    work.bytes[i] = static_cast<std::uint8_t>((i * 37) % 256);
  }
  values.push_back(0);
  ScrambleInverse(work);
  std::string text = TriplesOf(values);
  ASSERT_EQ(text.size(), kMaxEncodedDigits);
  const ShortText decoded = DecodePassword(text.data());
  EXPECT_EQ(Length(decoded), 255u);
  EXPECT_EQ(StringOf(decoded), StringOf(work));
}

TEST(Decoder, ReadsNoMoreThan775BytesOfAnUnterminatedText) {
  GuardedBytes guarded(1000);
  ASSERT_TRUE(guarded.ok());
  // No zero byte within the first 775: too long, told without reading one byte further.
  ShortText decoded = TextOf("stale");
  EXPECT_FALSE(DecodeChecked(guarded.Place(std::string(kMaxEncodedDigits + 1, '9')), decoded));
  EXPECT_EQ(Length(decoded), 0u);
  // The longest text with its terminator as the last accessible byte decodes in place.
  std::string longest = TriplesOf(std::vector<int>(258, 0));
  longest += '\0';
  char* text = guarded.Place(longest);
  EXPECT_TRUE(DecodeChecked(text, decoded));
  EXPECT_EQ(Length(decoded), 0u);
}

}  // namespace
}  // namespace pwscramble
