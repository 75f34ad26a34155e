// SPDX-License-Identifier: MIT
#include "platform/platform.h"
#include "pwscramble-exec/exec_tool.h"

int main(int argc, char** argv) {
  // Before any encoded line or password is in memory; COMMAND gets the caller's core limit back.
  pwscramble::ProtectSecretsUntilReplaced();
  // COMMAND inherits the dispositions of SIGPIPE and SIGXFSZ that the caller gave.
  pwscramble::CommandLineArea area =
      pwscramble::StartProcess(argc, argv, pwscramble::WriteSignals::kInherited);
  pwscramble::ExitProcess(pwscramble::RunExecTool(area));
}
