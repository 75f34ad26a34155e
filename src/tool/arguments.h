// SPDX-License-Identifier: MIT
// The tool's argument rule: the arguments are the maximal runs of bytes 33 to 255 in the
// argument text, which is the command line's arguments joined with single blanks. Bytes 1 to 32
// separate; nothing quotes or escapes.
#ifndef PWSCRAMBLE_TOOL_ARGUMENTS_H
#define PWSCRAMBLE_TOOL_ARGUMENTS_H

#include <cstddef>

#include "platform/platform.h"
#include "tool/short_text.h"

namespace pwscramble {

// Where an argument lies in the process's own argument memory.
struct ArgumentPlace {
  char* start;  // nullptr when there is no such argument
  std::size_t length;
};

// The position-th argument (counted from 1), found in one scan; start is nullptr when there are
// fewer arguments (no argument has position 0 or below).
ArgumentPlace FindArgument(const CommandLineArea& area, int position) noexcept;

// The argument at place, cut to its first 255 bytes; the empty text for no argument.
ShortText ArgumentText(const ArgumentPlace& place) noexcept;

// Overwrites every byte of the argument at place with 'x', so that process listings no longer
// show it; does nothing for no argument.
void WipeArgument(const ArgumentPlace& place) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_TOOL_ARGUMENTS_H
