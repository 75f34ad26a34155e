// SPDX-License-Identifier: MIT
#include "line_programs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace pwscramble_e2e {

std::string AllBytesButLineFeed() {
  std::string password;
  for (int b = 1; b <= 255; ++b)
    if (b != '\n') password.push_back(static_cast<char>(b));
  return password;
}

std::vector<WriteFailureCase> WriteFailureCases() {
  return {
      {"dev_full", Sink::kDevFull, ENOSPC, {}},
      {"closed_stdout", Sink::kClosed, EBADF, {}},
      {"broken_pipe", Sink::kBrokenPipe, EPIPE, {}},
      {"help_to_dev_full", Sink::kDevFull, ENOSPC, {"--help"}},
      {"version_closed", Sink::kClosed, EBADF, {"--version"}},
  };
}

void ExpectWriteErrorReported(const std::string& program, std::string_view name,
                              const WriteFailureCase& c, std::string_view input) {
  const Outcome outcome = RunWithInput(program, c.args, input, c.sink);
  EXPECT_EQ(outcome.err, std::string(name) + ": write error: " + std::strerror(c.error) + "\n");
  EXPECT_EQ(outcome.status, 2);
}

}  // namespace pwscramble_e2e
