// SPDX-License-Identifier: MIT
#include "common/decimal.h"

namespace pwscramble {

char* AppendDecimal(char* out, std::uint64_t value) noexcept {
  char digits[kMaxDecimalDigits];
  std::size_t count = 0;
  // The remainders give the lowest digit first, 120 as 0, 2, 1, so the loop below copies them
  // backwards.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *out++ = digits[--count];
  return out;
}

}  // namespace pwscramble
