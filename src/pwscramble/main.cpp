/*
 * Passes the command line to ToolMain; if that returns, the exit status is 0.
 */
#include "pwscramble/tool.h"

int main(int argc, char** argv) {
  pwscramble::ToolMain(argc, argv);
}
