// SPDX-License-Identifier: MIT
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/digits.h"
#include "codec/internal.h"

namespace pwscramble {

namespace {

// The value of a triple that fails to read.
constexpr int kNotATriple = -1;

// The reading rule for the three characters once the first one has been rewritten: blanks,
// an optional sign, then '$' and hexadecimal digits or decimal digits, up to the end. Returns
// the byte or kNotATriple.
__attribute__((noinline)) int ReadNumber(const std::uint8_t* c) noexcept {
  std::size_t i = 0;
  while (i < 3 && c[i] == ' ')
    ++i;
  if (i == 3) return kNotATriple;
  bool negative = false;
  if (c[i] == '+' || c[i] == '-') {
    negative = c[i] == '-';
    if (++i == 3) return kNotATriple;
  }
  const bool hexadecimal = c[i] == '$';
  if (hexadecimal && ++i == 3) return kNotATriple;
  int value = 0;
  for (; i < 3; ++i) {
    const int digit = hexadecimal ? HexDigitValue(c[i]) : DecimalDigitValue(c[i]);
    if (digit < 0) return kNotATriple;
    value = value * (hexadecimal ? 16 : 10) + digit;
  }
  return (negative ? -value : value) & 0xFF;
}

// ParseTriple as the decoder's loop needs it: the byte or kNotATriple, inline, since the call
// and the result's two fields cost a third of a decoding (bench/codec_instructions.sh). The
// encoder's form is tested first, without a branch on the mask digit: a hundreds digit 0 to 2,
// the rewritten first character included, and two decimal digits.
inline int TripleValue(char* triple) noexcept {
  auto* const c = reinterpret_cast<std::uint8_t*>(triple);
  c[0] = c[0] > '2' ? std::uint8_t{'0'} : c[0];
  const unsigned hundreds = c[0] - 48u;
  const unsigned tens = c[1] - 48u;
  const unsigned units = c[2] - 48u;
  if ((hundreds <= 2) & (tens <= 9) & (units <= 9))
    return static_cast<int>((hundreds * 100 + tens * 10 + units) & 0xFF);
  return ReadNumber(c);
}

// TripleValue, and on a failure the zero byte behind the triple that the reading leaves there.
inline int TripleValueAt(char* triple) noexcept {
  const int value = TripleValue(triple);
  if (value == kNotATriple) triple[3] = '\0';
  return value;
}

}  // namespace

SecretText::~SecretText() {
  explicit_bzero(text.bytes, sizeof text.bytes);
}

TripleReading ParseTriple(char* triple) noexcept {
  const int value = TripleValue(triple);
  return {value != kNotATriple, static_cast<std::uint8_t>(value)};
}

bool DecodeChecked(char* text, ShortText& result) noexcept {
  result.bytes[0] = 0;
  if (text == nullptr) return false;
  // Counting stops past the longest readable text, so a huge text costs no more than that.
  const void* const end = std::memchr(text, '\0', kMaxEncodedDigits + 1);
  if (end == nullptr) return false;
  const auto n = static_cast<std::size_t>(static_cast<const char*>(end) - text);
  if (n == 0 || n % 3 != 0) return false;

  // The last triple is followed by the text's own terminator.
  const int tail = TripleValue(text + n - 3);
  if (tail == kNotATriple) return false;
  const int lead = TripleValueAt(text);
  if (lead == kNotATriple) return false;
  if (n / 3 < 3) return false;  // no body triple, so no length byte

  // Body byte k lands at position k - 1, so the length byte is the work buffer's own length;
  // odd body bytes take the tail salt, even ones the lead salt.
  const std::uint8_t salts[2] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(tail)};
  const std::size_t bodyCount = n / 3 - 2;
  SecretText secret;
  ShortText& work = secret.text;
  for (std::size_t k = 1; k <= bodyCount; ++k) {
    const int value = TripleValueAt(text + 3 * k);
    if (value == kNotATriple) return false;
    work.bytes[k - 1] = static_cast<std::uint8_t>(value ^ salts[k % 2]);
  }

  // A length beyond the bytes that follow it means a damaged text: it is rejected rather than
  // completed with invented bytes.
  const std::size_t length = Length(work);
  if (length > bodyCount - 1) return false;
  ScrambleInverse(work);
  std::memcpy(result.bytes, work.bytes, length + 1);
  return true;
}

ShortText DecodePassword(char* text) noexcept {
  ShortText result;
  DecodeChecked(text, result);
  return result;
}

}  // namespace pwscramble
