// SPDX-License-Identifier: MIT
// The pwscramble tool's main sequence, apart from main() so that tests can run it.
#ifndef PWSCRAMBLE_TOOL_TOOL_H
#define PWSCRAMBLE_TOOL_TOOL_H

#include "platform/platform.h"
#include "tool/short_text.h"

namespace pwscramble {

// Prints the encoded text of the first argument, then decodes it and prints the verdict; without
// an argument prints the blank-password message. Ends the process; the output channel must be
// open.
[[noreturn]] void RunTool(CommandLineArea& area) noexcept;

// The whole program on the command line main receives: the start-up, the output channel, the
// fault handler, then RunTool.
[[noreturn]] void ToolMain(int argc, char** argv) noexcept;

// Prints "testing: ", decodes encoded, prints " okay." when it gives password back and
// " failed!" otherwise, and releases encoded.
void RunSelfTest(const ShortText& password, CText encoded) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_TOOL_TOOL_H
