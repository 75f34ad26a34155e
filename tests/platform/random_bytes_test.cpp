// SPDX-License-Identifier: MIT
// RandomBytes over a scripted getrandom: partial fills and interruptions still fill every byte
// once, in order; a failure is reported with its code.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "posix_mock.h"

namespace pwscramble {
namespace {

// One entry a call: how many bytes it gives, or -errno for a failing call.
// After the last entry, each call gives all it is asked for.
std::vector<long> replies;
std::size_t calls;
unsigned char counter;

ssize_t ScriptedGetrandom(void* bytes, size_t count, unsigned) {
  const long reply = calls < replies.size() ? replies[calls] : static_cast<long>(count);
  ++calls;
  if (reply < 0) {
    errno = static_cast<int>(-reply);
    return -1;
  }
  const auto given =
      static_cast<std::size_t>(reply) < count ? static_cast<std::size_t>(reply) : count;
  for (std::size_t i = 0; i < given; ++i)
    static_cast<unsigned char*>(bytes)[i] = ++counter;
  return static_cast<ssize_t>(given);
}

TEST(RandomBytes, FillsEveryByteOnceWhateverTheCallsGive) {
  struct Case {
    const char* what;
    std::vector<long> replies;
    std::uint32_t error;
    std::size_t calls;
  };
  const Case cases[] = {
      {"one call", {}, 0, 1},
      {"in parts", {10, 1, 50}, 0, 4},
      {"interrupted", {-EINTR, 20, -EINTR}, 0, 4},
      {"failing", {5, -ENOSYS}, ENOSYS, 2},
  };
  posix_mock::getrandom = ScriptedGetrandom;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    replies = c.replies;
    calls = 0;
    counter = 0;
    unsigned char bytes[100] = {};
    EXPECT_EQ(RandomBytes(bytes, sizeof bytes), c.error);
    EXPECT_EQ(calls, c.calls);
    if (c.error == 0) {
      for (std::size_t i = 0; i < sizeof bytes; ++i)
        ASSERT_EQ(bytes[i], static_cast<unsigned char>(i + 1)) << "byte " << i;
    }
  }
  posix_mock::RestoreAll();
}

}  // namespace
}  // namespace pwscramble
