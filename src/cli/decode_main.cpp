#include "cli/decode_tool.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // The start-up also makes a write to a closed pipe fail with an error instead of a signal, so
  // that it is reported.
  const pwscramble::CommandLineArea area = pwscramble::DosStartProcess(argc, argv);
  pwscramble::DosExit(pwscramble::RunDecodeTool(area));
}
