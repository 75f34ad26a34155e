// SPDX-License-Identifier: MIT
// The tool's own entry function in a process whose malloc never has memory, so that the tool
// meets heap exhaustion on its first request.
#include <cstddef>

#include "posix_mock.h"
#include "tool/tool.h"

namespace {

void* NoMemory(std::size_t) {
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  posix_mock::malloc = NoMemory;
  pwscramble::ToolMain(argc, argv);
}
