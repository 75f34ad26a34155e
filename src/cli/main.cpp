/*
 * Runs the tool on the command line once process start-up is done.
 */
#include "cli/tool.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  pwscramble::CommandLineArea area = pwscramble::DosStartProcess(argc, argv);
  pwscramble::OpenChannel(pwscramble::Output, pwscramble::kStandardOutput);
  pwscramble::InstallFaultHandler();
  // If this returns, main ends with status 0.
  pwscramble::RunTool(area);
}
