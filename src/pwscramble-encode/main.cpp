// SPDX-License-Identifier: MIT
#include "platform/platform.h"
#include "pwscramble-encode/encode_tool.h"

int main(int argc, char** argv) {
  // Before any password is in memory.
  pwscramble::ProtectSecrets();
  // A closed pipe ends the program as the caller's SIGPIPE disposition says, as it does other
  // filters; a file-size limit is reported as a write error.
  pwscramble::CommandLineArea area =
      pwscramble::StartProcess(argc, argv, pwscramble::WriteSignals::kPipeInherited);
  pwscramble::ExitProcess(pwscramble::RunEncodeTool(area));
}
