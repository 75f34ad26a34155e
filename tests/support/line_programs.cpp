// SPDX-License-Identifier: MIT
#include "line_programs.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstring>

namespace pwscramble_e2e {

// Holds the data and checks that the suites of the line programs share. Each Expect function runs
// the program once through RunWithInput and compares the outcome using EXPECT macros, so one
// mismatch does not hide the next.
std::string AllBytesButLineFeed() {
  std::string password;
  // Counting from 1 leaves out the zero byte too: 255 values less LF make 254.
  for (int b = 1; b <= 255; ++b)
    if (b != '\n') password.push_back(static_cast<char>(b));
  return password;
}

std::vector<WriteFailureCase> WriteFailureCases() {
  // EPIPE can be reported only with SIGPIPE ignored; at its default action the signal ends the
  // program first.
  return {
      {"dev_full", Sink::kDevFull, ENOSPC, {}},
      {"closed_stdout", Sink::kClosed, EBADF, {}},
      {"broken_pipe_with_sigpipe_ignored", Sink::kBrokenPipeSignalIgnored, EPIPE, {}},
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

std::string VersionText(std::string_view program, std::string_view version) {
  return std::string(program) + " " + std::string(version) +
         "\nCopyright (C) 2026 the pwscramble authors.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageHint(std::string_view program) {
  return "Try '" + std::string(program) + " --help' for more information.\n";
}

void ExpectOptionOutcome(const std::string& program, const OptionCase& c, std::string_view input) {
  const Outcome outcome = RunWithInput(program, c.args, input);
  // rfind with position 0 matches only at the very start, so it tests for a prefix.
  if (c.wholeOut)
    EXPECT_EQ(outcome.out, c.outStart);
  else
    EXPECT_EQ(outcome.out.rfind(c.outStart, 0), 0u) << outcome.out;
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
}

void ExpectClosedPipeEndsQuietly(const std::string& program, std::string_view input) {
  const Outcome outcome = RunWithInput(program, {}, input, Sink::kBrokenPipe);
  EXPECT_EQ(outcome.err, "");
  // WaitChild adds 1000 for death by signal, which tells it from any exit status.
  EXPECT_EQ(outcome.status, 1000 + SIGPIPE);
}

}  // namespace pwscramble_e2e
