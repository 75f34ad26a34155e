// SPDX-License-Identifier: MIT
// The previous decoder (libpwscramble 2.0's first form, before the decoder read triples many at
// a time), kept unchanged as the reference that the differential test holds the decoder to: the
// same verdict, the same result and the same bytes left in the text for every input. Only its
// names changed, so that it sits beside the library's.
#ifndef PWSCRAMBLE_TESTS_CODEC_PREVIOUS_DECODER_H
#define PWSCRAMBLE_TESTS_CODEC_PREVIOUS_DECODER_H

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/digits.h"
#include "codec/internal.h"

namespace pwscramble_previous {

using pwscramble::DecimalDigitValue;
using pwscramble::HexDigitValue;
using pwscramble::kMaxEncodedDigits;
using pwscramble::ShortText;

constexpr int kNotATriple = -1;

inline int ReadNumber(const std::uint8_t* c) noexcept {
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

inline int TripleValueAt(char* triple) noexcept {
  const int value = TripleValue(triple);
  if (value == kNotATriple) triple[3] = '\0';
  return value;
}

inline bool DecodeChecked(char* text, ShortText& result) noexcept {
  result.bytes[0] = 0;
  if (text == nullptr) return false;
  const void* const end = std::memchr(text, '\0', kMaxEncodedDigits + 1);
  if (end == nullptr) return false;
  const auto n = static_cast<std::size_t>(static_cast<const char*>(end) - text);
  if (n == 0 || n % 3 != 0) return false;

  const int tail = TripleValue(text + n - 3);
  if (tail == kNotATriple) return false;
  const int lead = TripleValueAt(text);
  if (lead == kNotATriple) return false;
  if (n / 3 < 3) return false;

  const std::uint8_t salts[2] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(tail)};
  const std::size_t bodyCount = n / 3 - 2;
  ShortText work;
  for (std::size_t k = 1; k <= bodyCount; ++k) {
    const int value = TripleValueAt(text + 3 * k);
    if (value == kNotATriple) {
      explicit_bzero(work.bytes, sizeof work.bytes);
      return false;
    }
    work.bytes[k - 1] = static_cast<std::uint8_t>(value ^ salts[k % 2]);
  }

  const std::size_t length = pwscramble::Length(work);
  if (length > bodyCount - 1) {
    explicit_bzero(work.bytes, sizeof work.bytes);
    return false;
  }
  pwscramble::ScrambleInverse(work);
  std::memcpy(result.bytes, work.bytes, length + 1);
  explicit_bzero(work.bytes, sizeof work.bytes);
  return true;
}

}  // namespace pwscramble_previous

#endif  // PWSCRAMBLE_TESTS_CODEC_PREVIOUS_DECODER_H
