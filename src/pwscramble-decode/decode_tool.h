// SPDX-License-Identifier: MIT
// The pwscramble-decode program: encoded texts in, one a line, passwords out, one a line.
#ifndef PWSCRAMBLE_DECODE_TOOL_H
#define PWSCRAMBLE_DECODE_TOOL_H

#include "platform/platform.h"

namespace pwscramble {

// Exit statuses of pwscramble-decode.
inline constexpr int kDecodeAllDecoded = 0;
inline constexpr int kDecodeSomeLineRejected = 1;  // or, with --check, not in the encoder's form
inline constexpr int kDecodeTrouble = 2;  // a usage error, an unreadable file or a failed write

// Runs the program on its arguments: options (--check, --help, --version, -- ending them), then
// the files to read, "-" or none meaning standard input. Reads each file line by line and writes
// one output line for each: the password of a line that decodes, an empty line for any other,
// which is reported on standard error as are unreadable files and a failed write. With --check
// nothing goes to standard output, and the lines not exactly in the encoder's form are
// reported. Returns the exit status. The operands are moved to the front of area.arguments.
int RunDecodeTool(CommandLineArea& area) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_DECODE_TOOL_H
