// SPDX-License-Identifier: MIT
// The encoder's exact form, which pwscramble_is_encoder_form() tells apart from the other texts
// that decode.
#include <cstddef>
#include <cstdint>

#include "codec/internal.h"

namespace pwscramble {

bool IsEncoderForm(const char* text, std::size_t length) noexcept {
  const std::size_t triples = length / 3;
  if (length % 3 != 0 || triples < 3 || length > EncodedLength(kMaxEncodablePassword)) return false;
  // Only the two values that give the length are kept, so nothing of the password stays behind.
  std::uint8_t lengthByte = 0;
  std::uint8_t tailSalt = 0;
  for (std::size_t t = 0; t < triples; ++t) {
    const char* c = text + 3 * t;
    if (c[0] < '1' || c[0] > '9' || c[1] < '0' || c[1] > '9' || c[2] < '0' || c[2] > '9')
      return false;
    const int hundreds = c[0] <= '2' ? c[0] - '0' : 0;
    const int value = hundreds * 100 + (c[1] - '0') * 10 + (c[2] - '0');
    // A hundreds digit stands exactly for values of 100 and more, and none is above 255.
    if (value > 255 || (hundreds != 0) != (value >= 100)) return false;
    if (t == 1) lengthByte = static_cast<std::uint8_t>(value);
    if (t == triples - 1) tailSalt = static_cast<std::uint8_t>(value);
  }
  return static_cast<std::size_t>(lengthByte ^ tailSalt) == triples - 3;
}

}  // namespace pwscramble
