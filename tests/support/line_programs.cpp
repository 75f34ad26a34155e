// SPDX-License-Identifier: MIT
#include "line_programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pwscramble_e2e {

// Runs a program in a child process and checks its output, error text and status with GoogleTest.
// Case tables pair a kind of standard output that fails with the errno expected from it, and the
// Expect functions pass one case to RunWithInput and compare the Outcome, in which death by a
// signal reads as 1000 plus its number. Input too long to hold in memory is set up through
// ChildSetup instead.
std::string AllBytesButLineFeed() {
  std::string password;
  // Starts at 1, so NUL is left out too, which makes 254 bytes.
  for (int b = 1; b <= 255; ++b)
    if (b != '\n') password.push_back(static_cast<char>(b));
  return password;
}

std::vector<WriteFailureCase> WriteFailureCases() {
  return {
      {"dev_full", Sink::kDevFull, ENOSPC, {}},
      {"closed_stdout", Sink::kClosed, EBADF, {}},
      {"broken_pipe_with_sigpipe_ignored", Sink::kBrokenPipeSignalIgnored, EPIPE, {}},
      {"help_to_dev_full", Sink::kDevFull, ENOSPC, {"--help"}},
      {"version_closed", Sink::kClosed, EBADF, {"--version"}},
  };
}

std::vector<WriteFailureCase> LineWriteFailureCases() {
  std::vector<WriteFailureCase> sinks;
  // Cases with arguments ask for help or version text, so the three without any remain.
  for (const WriteFailureCase& c : WriteFailureCases())
    if (c.args.empty()) sinks.push_back(c);
  return sinks;
}

void ExpectLinesEndAtFailedWrite(const std::string& program, std::string_view name,
                                 const WriteFailureCase& c, std::string_view input, int refused) {
  const Outcome outcome = RunWithInput(program, c.args, input, c.sink);
  const std::string failed = std::string(name) + ": write error: " + std::strerror(c.error) + "\n";
  // Ends the function here on short output, where the subtraction below would wrap round and
  // substr would throw.
  ASSERT_GE(outcome.err.size(), failed.size());
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - failed.size()), failed);
  // Leaves out the line feed of the write error itself, so one report per refused line is counted.
  const auto reported = std::count(outcome.err.begin(), outcome.err.end(), '\n') - 1;
  EXPECT_GT(reported, 0) << "the failed write is a refused line's";
  // With 1000 refused lines, at most 499 may be reported.
  EXPECT_LT(reported, refused / 2) << "lines were read after the failed write";
  EXPECT_EQ(outcome.status, 2);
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
  // Searching backwards from position 0 can match only at the start, so the second branch is a
  // prefix test.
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
  EXPECT_EQ(outcome.status, 1000 + SIGPIPE);
}

// Sanitizers reserve far more address space than a small limit allows. GCC announces them by
// macros, Clang through __has_feature.
bool AddressSpaceLimitFits() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

std::string Unsealed(const std::string& sealed) {
  std::string line = sealed;
  // Skips the lead salt, the length triple and the tail salt: in a line of 15 characters, i is 6
  // and then 9.
  for (std::size_t i = 6; i + 3 < line.size(); i += 3) {
    if (line[i] >= '3' && line[i] <= '9') {
      // A first digit above 2 reads as 0, so 412 turned into 512 still decodes to 12 while the
      // seal no longer matches; 9 wraps to 3 to stay a mask digit.
      line[i] = line[i] == '9' ? '3' : static_cast<char>(line[i] + 1);
      return line;
    }
  }
  ADD_FAILURE() << "no mask digit in " << sealed;
  return line;
}

Outcome RunWithLongLineInSmallMemory(const std::string& program, std::string_view tail) {
  constexpr off_t kLineBytes = 64 << 20;
  Fd in = MakeScratchFile();
  // Extending the file leaves a hole that reads as zero bytes, so the long line need not be
  // written out.
  EXPECT_EQ(ftruncate(in.get(), kLineBytes), 0);
  const std::string rest = "\n" + std::string(tail);
  // Unlike write, pwrite leaves the file offset alone, which the child shares through the
  // descriptor.
  EXPECT_EQ(pwrite(in.get(), rest.data(), rest.size(), kLineBytes),
            static_cast<ssize_t>(rest.size()));
  ChildSetup setup;
  // Half the length of the line, so a program that stores it whole cannot succeed.
  setup.addressSpaceLimit = 32 << 20;
  setup.alarmSeconds = 30;
  return RunWithStdinFd(program, {}, in.get(), setup);
}

std::string FirstReportOnEndlessLine(const std::string& program) {
  const Fd zero(open("/dev/zero", O_RDONLY | O_CLOEXEC));
  const Fd devNull(open("/dev/null", O_WRONLY | O_CLOEXEC));
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdinFd = zero.get();
  setup.stdoutFd = devNull.get();
  setup.stderrFd = err.write.get();
  setup.alarmSeconds = 10;
  const pid_t pid = StartChild(program, {}, setup);
  // While this copy of the write end stays open, the loop below would never see end of file if the
  // child died without a report.
  err.write.Reset();
  std::string report;
  char c = 0;
  while (report.find('\n') == std::string::npos && read(err.read.get(), &c, 1) == 1)
    report.push_back(c);
  // The child is not yet waited for, so its pid cannot have passed to another process.
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitChild(pid), 1000 + SIGTERM) << "the program ended before SIGTERM came";
  return report;
}

}  // namespace pwscramble_e2e
