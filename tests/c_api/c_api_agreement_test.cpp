// SPDX-License-Identifier: MIT
// The C functions must give what the C++ interface and the format (format_oracle.h) give: the same
// text for the same password and seed, and the same verdict and password for every text, the forms
// the encoder never writes, line ends and damaged texts included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/internal.h"
#include "format_oracle.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"
#include "unit_support.h"

namespace {

std::string PasswordOf(std::size_t length) {
  std::string password;
  for (std::size_t i = 0; i < length; ++i)
    password.push_back(static_cast<char>(i * 101 + 7));
  return password;
}

TEST(CApiAgreement, EncodeWritesTheCppEncodersText) {
  for (std::size_t length = 0; length <= PWSCRAMBLE_PASSWORD_MAX; ++length) {
    const std::string password = PasswordOf(length);
    const std::uint64_t seed = length * 0x9E3779B97F4A7C15ull;
    char viaC[PWSCRAMBLE_ENCODED_MAX];
    const int written = pwscramble_encode_seeded(password.data(), length, seed, viaC, sizeof viaC);
    const pwscramble::Result<pwscramble::EncodedText> viaCpp =
        pwscramble::EncodeSeeded(password, seed);
    ASSERT_TRUE(viaCpp.ok()) << "length " << length;
    ASSERT_EQ(written, static_cast<int>(viaCpp->size())) << "length " << length;
    EXPECT_EQ(std::string_view(viaC), viaCpp->view()) << "length " << length;
    EXPECT_EQ(viaCpp->c_str()[viaCpp->size()], '\0');
  }
  const std::string tooLong = PasswordOf(255);
  char out[PWSCRAMBLE_ENCODED_MAX];
  EXPECT_EQ(pwscramble_encode_seeded(tooLong.data(), 255, 1, out, sizeof out),
            PWSCRAMBLE_ERROR_TOO_LONG);
  EXPECT_FALSE(pwscramble::EncodeSeeded(tooLong, 1).ok());
}

// What a line decodes to by the format: one line end taken off, and then the format's decoding,
// in which a zero byte is no part of any triple.
std::optional<std::string> FormatVerdict(std::string_view line) {
  if (line.ends_with("\r\n")) {
    line.remove_suffix(2);
  } else if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  return pwscramble_oracle::DecodeByFormat(line);
}

void ExpectSameVerdict(const std::string& line) {
  SCOPED_TRACE(testing::Message() << "line \"" << line << "\" of " << line.size() << " bytes");
  const std::optional<std::string> expected = FormatVerdict(line);
  const pwscramble::Result<pwscramble::Password> viaCpp = pwscramble::Decode(line);
  ASSERT_EQ(viaCpp.ok(), expected.has_value());
  if (viaCpp) {
    ASSERT_EQ(viaCpp->view(), *expected);
  }
  unsigned char out[PWSCRAMBLE_DECODED_MAX];
  const int viaC = pwscramble_decode(line.data(), line.size(), out, sizeof out);
  if (!expected) {
    EXPECT_EQ(viaC, PWSCRAMBLE_ERROR_NOT_ENCODED);
    return;
  }
  ASSERT_EQ(viaC, static_cast<int>(expected->size()));
  EXPECT_EQ(std::memcmp(out, expected->data(), expected->size()), 0);
}

// Every character of a few encoder texts replaced in turn by characters that the decoder reads
// in some places and refuses in others, the texts cut at every length, and each with the line
// ends and other endings after it.
TEST(CApiAgreement, DecodeGivesTheCppDecodersVerdict) {
  const char replacements[] = {' ', '+', '-', '$',  '0',  '1',  '2',  '3',   '9',
                               'A', 'f', 'G', '\t', '\n', '\r', '\0', '\xff'};
  const char* const endings[] = {"", "\n", "\r\n", "\r", "\n\n", "\r\n\n", "\n\r\n", " "};
  for (std::size_t length : {0u, 1u, 2u, 5u, 254u}) {
    char encoded[PWSCRAMBLE_ENCODED_MAX];
    const int n = pwscramble_encode_seeded(PasswordOf(length).data(), length, length + 40, encoded,
                                           sizeof encoded);
    ASSERT_GT(n, 0);
    const std::string text(encoded, static_cast<std::size_t>(n));
    for (const char* ending : endings) {
      for (std::size_t cut = 0; cut <= text.size(); ++cut)
        ExpectSameVerdict(text.substr(0, cut) + ending);
      if (length > 5) continue;  // the short texts are enough for every damaged character
      for (std::size_t at = 0; at < text.size(); ++at) {
        for (char c : replacements) {
          std::string damaged = text;
          damaged[at] = c;
          ExpectSameVerdict(damaged + ending);
        }
      }
    }
  }
}

// The encoder's form by what the encoder does: the line decodes (one line end off), its length
// byte counts its body exactly, and every triple is the three digits of the value the decoder
// read from it, with a mask digit 3 to 9 in place of the leading 0 of a value below 100.
bool WrittenByTheEncoder(std::string_view line) {
  if (line.ends_with("\r\n")) {
    line.remove_suffix(2);
  } else if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  const std::optional<std::string> decoded = pwscramble_oracle::DecodeByFormat(line);
  if (!decoded || decoded->size() != line.size() / 3 - 3) return false;
  for (std::size_t at = 0; at < line.size(); at += 3) {
    const std::uint8_t byte = *pwscramble_oracle::TripleByRule(line.substr(at, 3));
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", unsigned{byte});
    const bool leadRight = byte < 100 ? line[at] >= '3' && line[at] <= '9' : line[at] == digits[0];
    if (!leadRight || line.substr(at + 1, 2) != std::string_view(digits + 1)) return false;
  }
  return true;
}

// Every three characters of an alphabet of the triple forms the decoder reads and the bytes it
// refuses, in place of each triple of an encoder line in turn (lead salt, length, body, tail
// salt), with each line end: pwscramble_is_encoder_form, the C++ IsEncoderForm and what the
// encoder writes agree, and a line in the form decodes.
TEST(CApiAgreement, IsEncoderFormIsTheEncodersForm) {
  // Salts 5 and 200, the length 2 XOR 200, the body bytes 17 and 250.
  const std::string base = "705202917250200";
  ASSERT_TRUE(WrittenByTheEncoder(base));
  const std::string_view alphabet("0123456789 +-$AaFfz\t\n\r\0\xC8\xFF", 25);
  int inForm = 0;
  for (std::size_t at = 0; at < base.size(); at += 3) {
    for (char a : alphabet) {
      for (char b : alphabet) {
        for (char c : alphabet) {
          std::string text = base;
          text[at] = a;
          text[at + 1] = b;
          text[at + 2] = c;
          for (const char* ending : {"", "\n", "\r\n", "\r"}) {
            const std::string line = text + ending;
            const bool expected = WrittenByTheEncoder(line);
            inForm += expected ? 1 : 0;
            ASSERT_EQ(pwscramble_is_encoder_form(line.data(), line.size()), expected ? 1 : 0)
                << pwscramble_test::Visible(line);
            ASSERT_EQ(pwscramble::IsEncoderForm(line), expected) << pwscramble_test::Visible(line);
            ASSERT_TRUE(!expected || pwscramble::Decode(line).ok())
                << pwscramble_test::Visible(line);
          }
        }
      }
    }
  }
  // The lead salt and each body triple stay in the form as any of 156 values of 100 to 255 and
  // 100 values below 100 with any of 7 mask digits; the length and the tail salt, which give the
  // length byte, only as themselves: 3 * 856 + 2 texts, each with 3 line ends.
  EXPECT_EQ(inForm, (3 * 856 + 2) * 3);
}

}  // namespace
