// SPDX-License-Identifier: MIT
// The tool's allocating encoder over the codec's encoder into a buffer: the one place where the
// tool encodes.
#ifndef PWSCRAMBLE_TOOL_ENCODE_H
#define PWSCRAMBLE_TOOL_ENCODE_H

#include <cstdint>

#include "tool/short_text.h"

namespace pwscramble {

// The encoded text of password, salted from the system's millisecond counter, in a new heap
// buffer that the caller owns and releases with ReleaseText. Two runs that start in the same
// millisecond print the same text. Never returns nullptr: when the heap cannot supply the buffer
// the process ends with "Runtime error 203 at ...", the address naming the allocation request.
CText EncodePassword(ShortText password) noexcept;

// Clears and releases a text that EncodePassword returned; nullptr is accepted and does nothing.
void ReleaseText(CText text) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_TOOL_ENCODE_H
