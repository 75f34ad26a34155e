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
#include "format_oracle.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {
namespace {

// The internal operations beside the public interface, whose names differ from them or take
// other arguments.
using namespace codec;  // NOLINT(google-build-using-namespace)

using pwscramble_oracle::ScrambleInverse;
using pwscramble_test::Decoded;
using pwscramble_test::EncodeText;
using pwscramble_test::GuardedBytes;
using pwscramble_test::RandomBytes;
using pwscramble_test::StringOf;
using pwscramble_test::TriplesOf;
using pwscramble_test::Visible;

TEST(Decoder, RestoresEveryPasswordOfUpTo254Bytes) {
  std::mt19937 engine(31337);
  for (std::size_t length = 0; length <= kMaxPasswordLength; ++length) {
    for (std::uint64_t seed : {0ull, 1ull, 999ull, 0x7FFFFFFFull, ~0ull}) {
      SCOPED_TRACE(testing::Message() << "length " << length << " seed " << seed);
      const std::string password = RandomBytes(engine, length);
      const std::string encoded = EncodeText(password, seed);
      ASSERT_EQ(encoded.size(), 3 * (length + 3));
      ASSERT_EQ(Decoded(encoded), password);
    }
  }
}

TEST(Decoder, ReadsATextThatAnEarlierVersionWrote) {
  // Written by the encoder of an earlier version: the format, not this build's encoder, decides
  // what it holds.
  EXPECT_EQ(Decoded("306169301147207106537114877972198780567162"), "Tr0ub4dor&3");
}

TEST(Decoder, TheEmptyPasswordAndThe255BytePassword) {
  EXPECT_EQ(Decoded(EncodeText("", 5)), "") << "the empty password is not a rejection";
  // The salts alone: no length byte, so nothing to decode.
  const std::string salts = EncodeText(std::string(255, 'p'), 5);
  ASSERT_EQ(salts.size(), 6u);
  EXPECT_EQ(Decoded(salts), std::nullopt);
}

struct DecodeCase {
  const char* what;
  std::string input;
  std::optional<std::string> password;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  for (std::size_t n : {1u, 2u, 4u, 5u, 7u, 8u, 10u, 773u})
    cases.push_back({"not whole triples", std::string(n, '9'), std::nullopt});
  cases.push_back({"empty", "", std::nullopt});
  cases.push_back({"bad last triple", "9129341 2", std::nullopt});
  cases.push_back({"bad first triple", "1 2934912", std::nullopt});
  cases.push_back({"bad first triple in hexadecimal", "$G2934912", std::nullopt});
  // One or two triples read but hold no body.
  cases.push_back({"one triple", "912", std::nullopt});
  cases.push_back({"two triples", "912934", std::nullopt});
  cases.push_back({"bad body triple", "9129341 2956978923", std::nullopt});
  cases.push_back({"bad first body triple", "912A 2934923", std::nullopt});
  cases.push_back({"zero byte in a triple",
                   std::string("912934\0"
                               "45923",
                               12),
                   std::nullopt});
  // Length 0 with one more body triple: it must read even though it carries nothing.
  cases.push_back({"bad surplus body triple", "3003001 2300", std::nullopt});
  cases.push_back({"readable surplus body triple", "300300345300", ""});
  // Length 2 with only one byte behind it.
  cases.push_back({"length beyond the body", "300302345300", std::nullopt});
  cases.push_back({"length beyond the body, in other forms", "  0 +2 45  0", std::nullopt});
  // The salts are removed from every body byte: length 1 XOR tail salt 7, the byte with the
  // lead salt 9 (body byte 2 is even).
  {
    ShortText one{};
    one.bytes[0] = 1;
    one.bytes[1] = static_cast<std::uint8_t>(200 ^ 9);
    ScrambleInverse(one);
    cases.push_back({"salted", TriplesOf({9, 1 ^ 7, 200, 7}), StringOf(one)});
  }
  // Longer than 774 digits: rejected before anything is read.
  cases.push_back({"777 digits", TriplesOf(std::vector<int>(259, 0)), std::nullopt});
  // 774 digits, the most the work buffer holds: length 0 and 255 surplus bytes.
  cases.push_back({"774 digits", TriplesOf(std::vector<int>(258, 0)), ""});
  return cases;
}

TEST(Decoder, TheVerdictAndResultOfEachCaseLeaveTheTextAsItIs) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + Visible(c.input));
    // Read-only memory that ends with the text: a write into it or a read past it faults.
    GuardedBytes guarded(c.input.size() + 1);
    ASSERT_TRUE(guarded.ok());
    const char* const text = guarded.Place(c.input);
    ASSERT_TRUE(guarded.MakeReadOnly());
    EXPECT_EQ(Decoded(std::string_view(text, c.input.size())), c.password);
    // The public decoder gives the same verdict.
    const Result<Password> password = Decode(c.input);
    ASSERT_EQ(password.ok(), c.password.has_value());
    if (password) {
      EXPECT_EQ(password->view(), *c.password);
    }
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
    const std::string text = std::string("  0") + " +1" + body + "-00";
    EXPECT_EQ(Decoded(text), StringOf(one)) << Visible(body);
  }
  // A first character '0' in place of a mask digit reads as the same byte.
  EXPECT_EQ(Decoded("000001012000"), StringOf(one));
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
  const std::string text = TriplesOf(values);
  ASSERT_EQ(text.size(), kMaxEncodedDigits);
  EXPECT_EQ(Decoded(text), StringOf(work));
  // A password that fills the whole result needs room for all of it: a byte less, and out is
  // not written.
  std::string out(255, '#');
  EXPECT_EQ(Decode(text.data(), text.size(), reinterpret_cast<std::uint8_t*>(out.data()), 254),
            PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(out, std::string(255, '#'));
}

}  // namespace
}  // namespace pwscramble
