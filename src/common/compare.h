// SPDX-License-Identifier: MIT
// Comparing secrets in a time that does not depend on where they differ.
#ifndef PWSCRAMBLE_COMMON_COMPARE_H
#define PWSCRAMBLE_COMMON_COMPARE_H

#include <cstddef>

namespace pwscramble {

// True when the aLength bytes at a and the bLength bytes at b are the same. Every one of the
// span bytes is compared whatever the bytes are, span being at least both lengths, so the time
// tells neither where they differ nor how long either is. a and b each hold at least one byte.
bool SameSecret(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                std::size_t span) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_COMPARE_H
