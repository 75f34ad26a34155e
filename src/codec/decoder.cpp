// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/arch/dispatch.h"
#include "codec/decoder.h"
#include "codec/format.h"
#include "codec/internal.h"

namespace pwscramble::codec {

int ReadNumber(const std::uint8_t* c) noexcept {
  std::size_t i = 0;
  while (i < 3 && c[i] == ' ')
    ++i;
  if (i == 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  bool negative = false;
  if (c[i] == '+' || c[i] == '-') {
    negative = c[i] == '-';
    if (++i == 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  }
  const bool hexadecimal = c[i] == '$';
  if (hexadecimal && ++i == 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  int value = 0;
  for (; i < 3; ++i) {
    const int digit = hexadecimal ? HexDigitValue(c[i]) : DecimalDigitValue(c[i]);
    if (digit < 0) return PWSCRAMBLE_ERROR_NOT_ENCODED;
    value = value * (hexadecimal ? 16 : 10) + digit;
  }
  return (negative ? -value : value) & 0xFF;
}

bool IsEncoderForm(const char* text, std::size_t length) noexcept {
  return CheckLine(text, length, false);
}

bool IsSealed(const char* text, std::size_t length) noexcept {
  return CheckLine(text, length, true);
}

}  // namespace pwscramble::codec
