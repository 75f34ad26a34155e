#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decode.h"
#include "codec/scramble.h"
#include "pwscramble/codec.h"
#include "unit_support.h"

namespace pwscramble {
namespace {

using pwscramble_unit::RandomBytes;
using pwscramble_unit::StringOf;
using pwscramble_unit::TextOf;
using pwscramble_unit::Visible;

std::string Encode(const std::string& password, std::uint32_t msCount) {
  CText text = EncodePasswordSeeded(TextOf(password), msCount);
  std::string copy(text);
  ReleaseText(text);
  return copy;
}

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
    for (std::uint32_t ms : {0u, 1u, 999u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      const std::string password = RandomBytes(engine, length);
      const std::string encoded = Encode(password, ms);
      ASSERT_EQ(encoded.size(), 3 * (length + 3));

      // The read-only entry points leave their input alone and agree with the in-place one.
      EXPECT_EQ(StringOf(DecodePasswordCopy(std::string_view(encoded))), password);
      EXPECT_EQ(StringOf(DecodePasswordCopy(encoded.c_str())), password);

      std::vector<char> text(encoded.begin(), encoded.end());
      text.push_back('\0');
      ShortText decoded;
      ASSERT_TRUE(DecodeChecked(text.data(), decoded)) << "length " << length << " ms " << ms;
      ASSERT_EQ(StringOf(decoded), password) << "length " << length << " ms " << ms;
      // Only the mask digits changed, and the text still decodes to the same password.
      const std::string after(text.data(), text.size() - 1);
      ASSERT_EQ(after, MasksCleared(encoded)) << "length " << length << " ms " << ms;
      ASSERT_EQ(text.back(), '\0');
      ASSERT_EQ(StringOf(DecodePassword(text.data())), password) << "second decoding";
      ASSERT_EQ(std::string(text.data(), text.size() - 1), after);
    }
  }
}

TEST(Decoder, TheEmptyPasswordAndThe255BytePassword) {
  const std::string empty = Encode("", 5);
  ASSERT_EQ(empty.size(), 9u);
  std::string text = empty;
  ShortText decoded;
  EXPECT_TRUE(DecodeChecked(text.data(), decoded)) << "the empty password is not a rejection";
  EXPECT_EQ(Length(decoded), 0u);

  const std::string longest = Encode(std::string(255, 'p'), 5);
  ASSERT_EQ(longest.size(), 6u);
  text = longest;
  EXPECT_FALSE(DecodeChecked(text.data(), decoded));
  EXPECT_EQ(Length(decoded), 0u);
}

TEST(Decoder, NullGivesTheEmptyText) {
  EXPECT_EQ(Length(DecodePassword(nullptr)), 0u);
  ShortText decoded = TextOf("stale");
  EXPECT_FALSE(DecodeChecked(nullptr, decoded));
  EXPECT_EQ(Length(decoded), 0u);
  EXPECT_EQ(Length(DecodePasswordCopy(static_cast<const char*>(nullptr))), 0u);
}

// A text of triples of the given values, each below 100 with the mask digit 3.
std::string TriplesOf(const std::vector<int>& values) {
  std::string text;
  for (int v : values) {
    std::string t = std::to_string(v);
    t.insert(0, 3 - t.size(), '0');
    if (v < 100) t[0] = '3';
    text += t;
  }
  return text;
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
    cases.push_back({"salted", TriplesOf({9, 1 ^ 7, 200, 7}),
                     MasksCleared(TriplesOf({9, 1 ^ 7, 200, 7})) + '\0', true, StringOf(one)});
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
    // The read-only entry points first, on the same input; they must not change it.
    const std::string input = c.input;
    EXPECT_EQ(StringOf(DecodePasswordCopy(std::string_view(input))), c.password);
    EXPECT_EQ(StringOf(DecodePasswordCopy(input.c_str())), c.password);
    EXPECT_EQ(input, c.input);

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
  }
}

TEST(Decoder, ReadsTheFormsTheEncoderNeverWrites) {
  // Salts 0 and 0, length 1, the byte 12 written in four other forms; the result is the inverse
  // scramble of that byte.
  ShortText one{};
  one.bytes[0] = 1;
  one.bytes[1] = 12;
  ScrambleInverse(one);
  for (const char* body : {"012", " 12", "+12", "$0C", "A12",
                           "\xC8"
                           "12"}) {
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

TEST(DecodePasswordCopy, ReadsUpToTheFirstZeroOrTheEndOfTheView) {
  const std::string encoded = Encode("view", 17);
  // The view ends before bytes that would spoil the text, and is not zero-terminated.
  const std::string backing = encoded + "12345";
  EXPECT_EQ(StringOf(DecodePasswordCopy(std::string_view(backing.data(), encoded.size()))), "view");
  // A zero byte inside the view ends the text there.
  const std::string withZero = encoded + std::string(1, '\0') + "999";
  EXPECT_EQ(StringOf(DecodePasswordCopy(std::string_view(withZero))), "view");
  // A view longer than 774 digits is too long, even though its first 774 digits would decode
  // (to one byte: salts 0, the length 1).
  std::vector<int> values(258, 0);
  values[1] = 1;
  values[2] = 12;
  const std::string readable = TriplesOf(values);
  ASSERT_EQ(Length(DecodePasswordCopy(std::string_view(readable))), 1u);
  const std::string tooLong = readable + "300";
  EXPECT_EQ(Length(DecodePasswordCopy(std::string_view(tooLong))), 0u);
  EXPECT_EQ(Length(DecodePasswordCopy(tooLong.c_str())), 0u);
}

}  // namespace
}  // namespace pwscramble
