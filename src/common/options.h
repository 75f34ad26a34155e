// SPDX-License-Identifier: MIT
// The command line of the line programs: options, which may stand anywhere before "--", and the
// operands (the files to read). Both programs read it the same way.
#ifndef PWSCRAMBLE_COMMON_OPTIONS_H
#define PWSCRAMBLE_COMMON_OPTIONS_H

#include <span>

#include "common/writer.h"
#include "platform/platform.h"

namespace pwscramble {

// An option of a program, its whole name ("--help"), and the flag that it sets.
struct Option {
  const char* name;
  bool* given;
};

// Reads the options in area: every argument before "--" that starts with '-' but "-" alone;
// "--" ends them. Each one named in options sets its flag. The other arguments, the operands,
// move in their order to the front of area.arguments, and their number is returned. An option
// the program does not take is reported with the usage hint ("program: unknown option 'X'",
// then "Try 'program --help' ..."), and -1 is returned.
int ParseOptions(const char* program, CommandLineArea& area,
                 std::span<const Option> options) noexcept;

// Writes text, a help or version text, to out and flushes it, reporting a failed write. True
// when all of it was written.
bool PrintText(const char* program, BufferedWriter& out, const char* text) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_OPTIONS_H
