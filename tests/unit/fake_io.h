// A scripted stand-in for the platform's writing service (src/platform/posix_io.cpp), so that
// the output channel can be driven through short writes and failures without a real handle.
#ifndef PWSCRAMBLE_TESTS_UNIT_FAKE_IO_H
#define PWSCRAMBLE_TESTS_UNIT_FAKE_IO_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pwscramble_fake {

struct WriteCall {
  pwscramble::Handle handle;
  std::string asked;  // every byte the call was given
  std::size_t taken;  // how many of them the fake handle took
};

struct IoScript {
  pwscramble::HandleType handleType = pwscramble::HandleType::kPipe;
  // Most bytes one write takes; 0 makes every write take nothing and report no error.
  std::size_t mostPerCall = std::numeric_limits<std::size_t>::max();
  int failAtCall = -1;          // index of the first call that fails, -1: none fails
  std::uint32_t failError = 0;  // the error code of the failing calls
  std::vector<WriteCall> calls;

  // The bytes that reached the handle, in order.
  std::string Delivered() const {
    std::string bytes;
    for (const WriteCall& call : calls)
      bytes += call.asked.substr(0, call.taken);
    return bytes;
  }
};

// The script DosWrite and DosQueryHType follow; reset it before each test.
extern IoScript Script;

}  // namespace pwscramble_fake

#endif  // PWSCRAMBLE_TESTS_UNIT_FAKE_IO_H
