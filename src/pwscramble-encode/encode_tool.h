// SPDX-License-Identifier: MIT
// The pwscramble-encode program: passwords in, from a terminal prompt or one a line from files
// and standard input, encoded lines out, one a line.
#ifndef PWSCRAMBLE_ENCODE_TOOL_H
#define PWSCRAMBLE_ENCODE_TOOL_H

#include "platform/platform.h"

namespace pwscramble {

// Exit statuses of pwscramble-encode.
inline constexpr int kEncodeAllEncoded = 0;
// A blank password, one longer than 254 bytes, or a prompt answered differently the second time.
inline constexpr int kEncodeSomeRefused = 1;
// A usage error, an unreadable file, no terminal to prompt on, or a failed write.
inline constexpr int kEncodeTrouble = 2;
// An encoded line that did not decode back to its password: a fault of the program itself.
inline constexpr int kEncodeInternalError = 3;

// Runs the program on its arguments: options read by getopt_long (--prompt, --help, --version,
// "--" ending them), then the files to read, "-" or none meaning standard input. With --prompt,
// or with no file while standard input is a terminal, asks for one password on the terminal,
// twice, and writes its encoded line. Otherwise every line of every file is a password and gets
// one output line: its encoded line, or an empty line when it cannot be encoded (a first line
// after a byte-order mark among them), which is reported on standard error as are unreadable
// files and a failed write. Every encoded line is decoded again and compared before it is
// written. Returns the exit status.
int RunEncodeTool(CommandLineArea& area) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_ENCODE_TOOL_H
