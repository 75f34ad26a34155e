// SPDX-License-Identifier: MIT
// The values of decimal and hexadecimal digit characters, for every reader of digits in the
// project: the codec's triples, and the platform layer's reading of the system's own tables.
#ifndef PWSCRAMBLE_CODEC_DIGITS_H
#define PWSCRAMBLE_CODEC_DIGITS_H

namespace pwscramble {

// 0 to 9 for the characters '0' to '9', -1 for any other byte value.
constexpr int DecimalDigitValue(unsigned char c) noexcept {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

// 0 to 15 for '0' to '9', 'A' to 'F' and 'a' to 'f', -1 for any other byte value.
constexpr int HexDigitValue(unsigned char c) noexcept {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return DecimalDigitValue(c);
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_DIGITS_H
