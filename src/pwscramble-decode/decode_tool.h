// SPDX-License-Identifier: MIT
// The pwscramble-decode program: encoded texts in, one a line, passwords out, one a line.
#ifndef PWSCRAMBLE_DECODE_TOOL_H
#define PWSCRAMBLE_DECODE_TOOL_H

#include "platform/platform.h"

namespace pwscramble {

// Exit statuses of pwscramble-decode.
// Some line or input was rejected (with --check: not in the encoder's form); with --verify: the
// password typed is another.
inline constexpr int kDecodeSomeLineRejected = 1;
// A usage error, an unreadable file, a failed write; with --verify a stored file without one
// usable password, or no terminal to ask on.
inline constexpr int kDecodeTrouble = 2;

// Runs the program on its arguments (read by getopt_long: --check, --verify=FILE, --help,
// --version, "--" ending them), then the files to read, "-" or none meaning standard input.
// Reads each file line by line and writes one output line for each: the password of a line that
// decodes, an empty line for any other, which is reported on standard error as are an input
// without any line, unreadable files and a failed write. With --check no password goes to standard
// output: each line in the encoder's form is said to be sealed or not there, and the others are
// reported. With --verify the
// password typed at the terminal is compared with the one FILE stores. Returns the exit status.
int RunDecodeTool(CommandLineArea& area) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_DECODE_TOOL_H
