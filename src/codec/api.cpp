// SPDX-License-Identifier: MIT
// The public C++ interface over the format-level operations, and the system's random source.
#include <errno.h>
#include <string.h>
#include <sys/random.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/internal.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {

static_assert(kMaxEncodedLength == EncodedLength(kMaxPasswordLength));
static_assert(PWSCRAMBLE_ENCODED_SIZE(0) == EncodedLength(0) + 1);
static_assert(PWSCRAMBLE_TEXT_MAX == kMaxEncodedDigits);

namespace {

// A seed from the system's random source; false when it gives none.
bool RandomSeed(std::uint64_t& seed) noexcept {
  for (;;) {
    const ssize_t got = getrandom(&seed, sizeof seed, 0);
    if (got == static_cast<ssize_t>(sizeof seed)) return true;
    // Fewer bytes than asked come only from an interrupted wait for a not yet ready source.
    if (got < 0 && errno != EINTR) return false;
  }
}

// The text without one line end ("\n" or "\r\n") after it.
constexpr std::string_view WithoutLineEnd(std::string_view line) noexcept {
  if (line.ends_with('\n')) line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
  return line;
}

}  // namespace

// Only the first size_ bytes are ever written (and the terminator, which is zero); the others
// keep the zeros they were made with.
EncodedText::~EncodedText() {
  explicit_bzero(digits_, size_);
}

Password::~Password() {
  explicit_bzero(bytes_, size_);
}

std::optional<EncodedText> EncodeSeeded(std::string_view password, std::uint64_t seed) noexcept {
  if (password.size() > kMaxPasswordLength) return std::nullopt;
  SecretText text;
  text.text.bytes[0] = static_cast<std::uint8_t>(password.size());
  // An empty view may point nowhere, and memcpy must not be given a null pointer.
  if (!password.empty()) std::memcpy(text.text.bytes + 1, password.data(), password.size());
  std::optional<EncodedText> encoded(std::in_place);
  encoded->size_ = EncodePasswordInto(text.text, seed, encoded->digits_);
  return encoded;
}

std::optional<EncodedText> Encode(std::string_view password) noexcept {
  std::uint64_t seed;
  if (!RandomSeed(seed)) return std::nullopt;
  return EncodeSeeded(password, seed);
}

std::optional<Password> Decode(std::string_view line) noexcept {
  // Longer than a line end after the longest readable text: nothing of it is read.
  if (line.size() > kMaxEncodedDigits + 2) return std::nullopt;
  const std::string_view text = WithoutLineEnd(line);
  // A zero byte would end the text early, so that a damaged line could pass for a shorter one.
  if (text.size() > kMaxEncodedDigits || text.find('\0') != std::string_view::npos)
    return std::nullopt;
  // The decoder rewrites the text it reads; the caller's stays as it was.
  char copy[kMaxEncodedDigits + 1];
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  SecretText decoded;
  const bool ok = DecodeChecked(copy, decoded.text);
  explicit_bzero(copy, text.size());
  if (!ok) return std::nullopt;
  std::optional<Password> password(std::in_place);
  password->size_ = Length(decoded.text);
  std::memcpy(password->bytes_, decoded.text.bytes + 1, password->size_);
  return password;
}

bool IsEncoderForm(std::string_view line) noexcept {
  const std::string_view text = WithoutLineEnd(line);
  const std::size_t triples = text.size() / 3;
  if (text.size() % 3 != 0 || triples < 3 || text.size() > kMaxEncodedLength) return false;
  std::uint8_t values[3 + kMaxPasswordLength];
  for (std::size_t t = 0; t < triples; ++t) {
    const char* c = text.data() + 3 * t;
    if (c[0] < '1' || c[0] > '9' || c[1] < '0' || c[1] > '9' || c[2] < '0' || c[2] > '9')
      return false;
    const int hundreds = c[0] <= '2' ? c[0] - '0' : 0;
    const int value = hundreds * 100 + (c[1] - '0') * 10 + (c[2] - '0');
    // A hundreds digit stands exactly for values of 100 and more, and none is above 255.
    if (value > 255 || (hundreds != 0) != (value >= 100)) return false;
    values[t] = static_cast<std::uint8_t>(value);
  }
  const std::size_t length = values[1] ^ values[triples - 1];
  return length == triples - 3;
}

std::string_view Version() noexcept {
  return PWSCRAMBLE_VERSION_STRING;
}

}  // namespace pwscramble
