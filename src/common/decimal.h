// SPDX-License-Identifier: MIT
// The one decimal formatter of the programs.
#ifndef PWSCRAMBLE_COMMON_DECIMAL_H
#define PWSCRAMBLE_COMMON_DECIMAL_H

#include <cstddef>
#include <cstdint>

namespace pwscramble {

// Most digits AppendDecimal writes.
inline constexpr std::size_t kMaxDecimalDigits = 20;

// Writes value in decimal digits, without leading zeros ("0" for zero), at out and returns the
// position after them. Async-signal-safe.
char* AppendDecimal(char* out, std::uint64_t value) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_DECIMAL_H
