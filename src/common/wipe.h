// SPDX-License-Identifier: MIT
// Clearing memory that held a password or an encoded text, in a way the compiler keeps.
#ifndef PWSCRAMBLE_COMMON_WIPE_H
#define PWSCRAMBLE_COMMON_WIPE_H

#include <cstddef>

namespace pwscramble {

// Sets count bytes at bytes to zero, even when nothing reads them afterwards.
void Wipe(void* bytes, std::size_t count) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_WIPE_H
