// The pwscramble-decode program: encoded texts in, one a line, passwords out, one a line.
#ifndef PWSCRAMBLE_DECODE_TOOL_H
#define PWSCRAMBLE_DECODE_TOOL_H

#include "platform/platform.h"

namespace pwscramble {

// Exit statuses of pwscramble-decode.
inline constexpr int kDecodeAllDecoded = 0;
inline constexpr int kDecodeSomeLineRejected = 1;
inline constexpr int kDecodeTrouble = 2;  // a usage error, an unreadable file or a failed write

// Runs the program on its arguments: options (--help, --version, -- ending them), then the
// files to read, "-" or none meaning standard input. Reads each file line by line, writes the
// password of every line that decodes and an LF to standard output, and reports every other
// line, every unreadable file and a failed write on standard error. Returns the exit status.
int RunDecodeTool(const CommandLineArea& area) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_DECODE_TOOL_H
