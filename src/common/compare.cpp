// SPDX-License-Identifier: MIT
#include "common/compare.h"

namespace pwscramble {

bool SameSecret(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                std::size_t span) noexcept {
  // volatile, so that the compiler neither stops at the first difference nor turns the masks
  // back into branches on the bytes.
  volatile unsigned difference = aLength == bLength ? 0U : 1U;
  for (std::size_t i = 0; i < span; ++i) {
    // An index past a length reads the first byte instead, and the mask takes it out.
    const unsigned inA = 0U - static_cast<unsigned>(i < aLength);
    const unsigned inB = 0U - static_cast<unsigned>(i < bLength);
    const unsigned x = static_cast<unsigned char>(a[i < aLength ? i : 0]) & inA;
    const unsigned y = static_cast<unsigned char>(b[i < bLength ? i : 0]) & inB;
    difference = difference | (x ^ y);
  }
  return difference == 0;
}

}  // namespace pwscramble
