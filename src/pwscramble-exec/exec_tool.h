// SPDX-License-Identifier: MIT
// The pwscramble-exec program: stored passwords decoded and handed to a command in its
// environment, on pipes or in private files, never on a command line, the command then run in
// the process's place.
#ifndef PWSCRAMBLE_EXEC_TOOL_H
#define PWSCRAMBLE_EXEC_TOOL_H

#include "platform/platform.h"

namespace pwscramble {

// Exit statuses of pwscramble-exec itself, as env(1) and timeout(1) use them; once COMMAND runs,
// the status is its own.
inline constexpr int kExecFailed = 125;       // a usage error, a stored file, a pipe, a write
inline constexpr int kCommandNotRun = 126;    // COMMAND was found but cannot be run
inline constexpr int kCommandNotFound = 127;  // there is no COMMAND of that name

// Runs the program on its arguments: options read by getopt_long up to the first operand or
// "--" (--env NAME=FILE, --fd N=FILE, --stdin=FILE, --file-env NAME=FILE, --file-arg FILE,
// --newline, --no-newline, --help, --version), then COMMAND and its arguments. Decodes every
// FILE's one encoded line first; when all are usable, puts each password where its option says
// and runs COMMAND in place of the process.
// Returns only when nothing was run or COMMAND could not be: the exit status.
int RunExecTool(CommandLineArea& area) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_EXEC_TOOL_H
