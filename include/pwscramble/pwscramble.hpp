// SPDX-License-Identifier: MIT
// pwscramble C++ interface: a keyless, salted, reversible scramble of a password into a line of
// decimal digits (C++20).
//
// This is obfuscation, not encryption: anyone with a decoder restores the password. The encoded
// text deserves the same care as the password itself.
//
// Nothing here allocates, throws, ends the process, writes to a handle or keeps state between
// calls: results are fixed-capacity values, and a failure is an empty std::optional. Every
// function may run on several threads at once.
#ifndef PWSCRAMBLE_PWSCRAMBLE_HPP
#define PWSCRAMBLE_PWSCRAMBLE_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pwscramble/pwscramble.h"

namespace pwscramble {

// Longest password, in bytes, that can be encoded.
inline constexpr std::size_t kMaxPasswordLength = PWSCRAMBLE_PASSWORD_MAX;
// Most digits of an encoded text: the encoding of a 254-byte password.
inline constexpr std::size_t kMaxEncodedLength = PWSCRAMBLE_ENCODED_MAX - 1;
// Longest password that a text decodes to: a text not written by the encoder may give 255 bytes.
inline constexpr std::size_t kMaxDecodedLength = PWSCRAMBLE_DECODED_MAX;

// An encoded text: 9 to 771 ASCII digits, followed by a zero byte in memory. Its bytes are
// cleared when it is destroyed.
class PWSCRAMBLE_API EncodedText {
 public:
  EncodedText() noexcept = default;
  EncodedText(const EncodedText&) noexcept = default;
  EncodedText& operator=(const EncodedText&) noexcept = default;
  ~EncodedText();

  std::string_view view() const noexcept { return {digits_, size_}; }
  const char* c_str() const noexcept { return digits_; }
  std::size_t size() const noexcept { return size_; }

 private:
  friend std::optional<EncodedText> EncodeSeeded(std::string_view, std::uint64_t) noexcept;
  std::size_t size_ = 0;
  char digits_[kMaxEncodedLength + 1] = {};
};

// A decoded password: 0 to 255 bytes of any value (no terminator is added: the password may
// hold zero bytes). Its bytes are cleared when it is destroyed.
class PWSCRAMBLE_API Password {
 public:
  Password() noexcept = default;
  Password(const Password&) noexcept = default;
  Password& operator=(const Password&) noexcept = default;
  ~Password();

  std::string_view view() const noexcept { return {bytes_, size_}; }
  const char* data() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

 private:
  friend std::optional<Password> Decode(std::string_view) noexcept;
  std::size_t size_ = 0;
  char bytes_[kMaxDecodedLength] = {};
};

// The encoded text of password, salted from the system's random source (getrandom), so that
// two calls do not repeat but by chance. Empty when password has more than 254 bytes or the
// random source gives no bytes. Every byte value is accepted.
PWSCRAMBLE_API std::optional<EncodedText> Encode(std::string_view password) noexcept;

// Encode with the salts and mask digits drawn from seed: one version of the library always gives
// the same text for the same password and seed. For tests and reproducible output; a known seed
// makes the text predictable. Empty only when password has more than 254 bytes.
PWSCRAMBLE_API std::optional<EncodedText> EncodeSeeded(std::string_view password,
                                                       std::uint64_t seed) noexcept;

// The password that line encodes, or empty when it is not an encoded text. One line end after
// the digits, "\n" or "\r\n", is accepted, so a line read from a file decodes as it is. The
// empty password (a text of nine digits) gives a Password of size 0, never an empty optional.
// Reads at most PWSCRAMBLE_TEXT_MAX + 2 (776) bytes of line; never writes into it.
PWSCRAMBLE_API std::optional<Password> Decode(std::string_view line) noexcept;

// True when line (with one line end accepted, as for Decode) is exactly what the encoder
// writes: digits only, a whole number of triples (3 to 257 of them), every triple a hundreds
// digit 1 or 2 for a value of 100 to 255 or a mask digit 3 to 9 for a value below 100, and the
// length triple matching the number of body triples. Such a line always decodes.
PWSCRAMBLE_API bool IsEncoderForm(std::string_view line) noexcept;

// The version of the library that is running, "MAJOR.MINOR.PATCH".
PWSCRAMBLE_API std::string_view Version() noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_PWSCRAMBLE_HPP
