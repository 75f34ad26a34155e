// SPDX-License-Identifier: MIT
#include "platform/platform.h"
#include "tool/tool.h"

int main(int argc, char** argv) {
  // Before the password is copied from the command line.
  pwscramble::ProtectSecrets();
  pwscramble::ToolMain(argc, argv);
}
