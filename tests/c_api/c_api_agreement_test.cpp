// The C functions must give what the C++ codec gives: the same text for the same password and
// millisecond count, and the same verdict and password for every text, the forms the encoder
// never writes and damaged texts included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/decode.h"
#include "pwscramble/codec.h"
#include "pwscramble/pwscramble.h"

namespace {

using pwscramble::ShortText;

ShortText TextOf(const std::string& bytes) {
  ShortText text;
  pwscramble::AssignText(text, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return text;
}

std::string Password(std::size_t length) {
  std::string password;
  for (std::size_t i = 0; i < length; ++i)
    password.push_back(static_cast<char>(i * 101 + 7));
  return password;
}

TEST(CApiAgreement, EncodeWritesTheCppEncodersText) {
  for (std::size_t length = 0; length <= PWSCRAMBLE_PASSWORD_MAX; ++length) {
    const std::string password = Password(length);
    const std::uint32_t ms = static_cast<std::uint32_t>(length * 2654435761u);
    char viaC[PWSCRAMBLE_ENCODED_MAX];
    const int written = pwscramble_encode_seeded(password.data(), length, ms, viaC, sizeof viaC);
    pwscramble::CText viaCpp = pwscramble::EncodePasswordSeeded(TextOf(password), ms);
    ASSERT_EQ(written, static_cast<int>(std::strlen(viaCpp))) << "length " << length;
    EXPECT_STREQ(viaC, viaCpp) << "length " << length;
    pwscramble::ReleaseText(viaCpp);
  }
}

// The C++ decoder's verdict on a text: its length, or the C interface's error for a rejection.
int CppVerdict(const std::string& text, ShortText& result) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  if (!pwscramble::DecodeChecked(copy.data(), result)) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  return static_cast<int>(pwscramble::Length(result));
}

void ExpectSameVerdict(const std::string& text) {
  ShortText expected;
  const int want = CppVerdict(text, expected);
  unsigned char out[PWSCRAMBLE_DECODED_MAX];
  const int got = pwscramble_decode_n(text.data(), text.size(), out);
  ASSERT_EQ(got, want) << "text \"" << text << "\"";
  if (got > 0) {
    EXPECT_EQ(0, std::memcmp(out, expected.bytes + 1, static_cast<std::size_t>(got)))
        << "text \"" << text << "\"";
  }
  EXPECT_EQ(pwscramble_decode(text.c_str(), out), want) << "text \"" << text << "\"";
}

// Every character of a few encoder texts replaced in turn by characters that the decoder reads
// in some places and refuses in others, and the texts cut at every length.
TEST(CApiAgreement, DecodeGivesTheCppDecodersVerdict) {
  const char replacements[] = {' ', '+', '-', '$', '0', '1', '2', '9', 'A', 'f', 'G', '\t', '\xff'};
  for (std::size_t length : {0u, 1u, 2u, 5u}) {
    char encoded[PWSCRAMBLE_ENCODED_MAX];
    const int n =
        pwscramble_encode_seeded(Password(length).data(), length,
                                 static_cast<std::uint32_t>(length + 40), encoded, sizeof encoded);
    ASSERT_GT(n, 0);
    const std::string text(encoded, static_cast<std::size_t>(n));
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      ExpectSameVerdict(text.substr(0, cut));
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char c : replacements) {
        std::string damaged = text;
        damaged[at] = c;
        ExpectSameVerdict(damaged);
      }
    }
  }
}

}  // namespace
