// SPDX-License-Identifier: MIT
// A scripted handle behind the platform's write, kind-of-handle and is-a-terminal services,
// through the write, fstat and isatty of posix_mock.h, so that the output channel and the shared
// writer can be driven through short writes, interruptions and failures without a real handle.
#ifndef PWSCRAMBLE_TESTS_PLATFORM_SCRIPTED_IO_H
#define PWSCRAMBLE_TESTS_PLATFORM_SCRIPTED_IO_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace scripted {

struct WriteCall {
  pwscramble::Handle handle;
  std::string asked;  // every byte the call was given
  std::size_t taken;  // how many of them the scripted handle took
};

struct IoScript {
  pwscramble::HandleKind handleType = pwscramble::HandleKind::kPipe;
  // Most bytes one write takes; 0 makes every write take nothing and report no error.
  std::size_t mostPerCall = std::numeric_limits<std::size_t>::max();
  bool terminal = false;        // what isatty says of every handle
  int failAtCall = -1;          // index of the first call that fails, -1: none fails
  std::uint32_t failError = 0;  // the error code of the failing calls
  // Indexes of calls interrupted by a signal before they took anything (EINTR).
  std::vector<std::size_t> interruptedCalls;
  std::vector<WriteCall> calls;

  // The bytes that reached the handle, in order.
  std::string Delivered() const {
    std::string bytes;
    for (const WriteCall& call : calls)
      bytes += call.asked.substr(0, call.taken);
    return bytes;
  }
};

// The script that write and fstat follow once Follow has run; reset it before each test.
extern IoScript Script;

// Points posix_mock's write, fstat and isatty at Script.
void Follow();

}  // namespace scripted

#endif  // PWSCRAMBLE_TESTS_PLATFORM_SCRIPTED_IO_H
