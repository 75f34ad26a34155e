// SPDX-License-Identifier: MIT
#include "platform/platform.h"
#include "pwscramble-encode/encode_tool.h"

int main(int argc, char** argv) {
  // Before any password is in memory.
  pwscramble::ProtectSecrets();
  // The start-up also makes a write to a closed pipe fail with an error instead of a signal, so
  // that it is reported.
  pwscramble::CommandLineArea area = pwscramble::StartProcess(argc, argv);
  pwscramble::ExitProcess(pwscramble::RunEncodeTool(area));
}
