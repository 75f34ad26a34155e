// SPDX-License-Identifier: MIT
// PlaceHandle over a scripted dup2: an interrupted or busy call is tried again, a bounded number
// of times, and then reported; any other failure is reported at once. The handle that was moved
// is closed only when it was placed.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "posix_mock.h"

namespace pwscramble {
namespace {

// One errno a call to dup2, 0 for a call that succeeds; after the last entry each call fails
// as the last entry does, up to the hundredth call, which succeeds so that a loop without a
// bound ends and fails the test instead of hanging it.
std::vector<int> failures;
std::size_t dup2Calls;
std::vector<int> closed;

int ScriptedDup2(int, int to) {
  const int failure =
      dup2Calls >= 99 ? 0 : failures[dup2Calls < failures.size() ? dup2Calls : failures.size() - 1];
  ++dup2Calls;
  if (failure == 0) return to;
  errno = failure;
  return -1;
}

int RecordedClose(int fd) {
  closed.push_back(fd);
  return 0;
}

TEST(PlaceHandle, RetriesAnInterruptedOrBusyDup2AFewTimesAndReportsTheRest) {
  struct Case {
    const char* what;
    std::vector<int> failures;
    std::uint32_t error;
    std::size_t calls;
  };
  const Case cases[] = {
      {"placed at once", {0}, 0, 1},
      {"busy, then placed", {EBUSY, EBUSY, 0}, 0, 3},
      {"interrupted, then placed", {EINTR, EBUSY, EINTR, 0}, 0, 4},
      {"busy every time", {EBUSY}, EBUSY, 8},
      {"interrupted every time", {EINTR}, EINTR, 8},
      {"a bad handle", {EBADF}, EBADF, 1},
      {"busy, then a bad handle", {EBUSY, EBADF}, EBADF, 2},
  };
  posix_mock::dup2 = ScriptedDup2;
  posix_mock::close = RecordedClose;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failures = c.failures;
    dup2Calls = 0;
    closed.clear();
    EXPECT_EQ(PlaceHandle(5, 3), c.error);
    EXPECT_EQ(dup2Calls, c.calls);
    EXPECT_EQ(closed, c.error == 0 ? std::vector<int>{5} : std::vector<int>{});
  }
  posix_mock::RestoreAll();
}

}  // namespace
}  // namespace pwscramble
