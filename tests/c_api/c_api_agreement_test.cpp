// SPDX-License-Identifier: MIT
// The C functions must give what the C++ interface and the in-place decoder give: the same text
// for the same password and seed, and the same verdict and password for every text, the forms
// the encoder never writes, line ends and damaged texts included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/internal.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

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
    const pwscramble::Result<pwscramble::EncodedText> viaCpp = pwscramble::EncodeSeeded(password, seed);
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

// What a line decodes to by the in-place decoder: one line end taken off, and a zero byte
// anywhere makes it no text, since the in-place decoder would stop there.
std::optional<std::string> InPlaceVerdict(std::string_view line) {
  if (line.ends_with("\r\n")) {
    line.remove_suffix(2);
  } else if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<char> copy(line.begin(), line.end());
  copy.push_back('\0');
  pwscramble::ShortText result;
  if (!pwscramble::DecodeChecked(copy.data(), result)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(result.bytes + 1), result.bytes[0]);
}

void ExpectSameVerdict(const std::string& line) {
  SCOPED_TRACE(testing::Message() << "line \"" << line << "\" of " << line.size() << " bytes");
  const std::optional<std::string> expected = InPlaceVerdict(line);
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

}  // namespace
