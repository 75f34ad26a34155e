// SPDX-License-Identifier: MIT
// No copy of a password is left in a program's writable memory when it ends, nor in
// pwscramble-exec's when it replaces itself with COMMAND: each program runs as a user runs it,
// traced from outside, and every writable mapping it has at that moment is searched for the
// password and for the encoded line it read. A buffer not cleared is often overwritten in part
// by the calls that come after, so what counts is how many of the password's bytes still lie
// at their places relative to each other. An unoptimised build spills a vector register's 16
// bytes of a password to the stack, so more than that is a buffer not cleared.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory_scan.h"
#include "process.h"
#include "pwscramble/pwscramble.h"
#include "terminal.h"

namespace pwscramble_e2e {
namespace {

constexpr std::size_t kRegisterBytes = 16;
// Eight triples: more than a register holds.
constexpr std::size_t kDigitWindow = 24;

// Bytes found nowhere else in the programs' memory; long, so that the calls a program makes
// after it is done with a buffer do not overwrite all that a missing wipe would leave there.
constexpr std::string_view kPassword =
    "Wq8!memory-scan-needle-Jx3^Lm/found-in-no-program:7Rt%the-decoder-keeps-no-copy+"
    "Hv2&of-what-it-was-given~Pz5*nor-the-encoder@Kd9=once-the-line-is-out;Ys4";
// A line feed in it: the decoder refuses it rather than split it over two output lines.
constexpr std::string_view kSplitPassword =
    "Wq8!memory-scan-needle-Jx3^Lm/found-in-no-program:7Rt%the-decoder-keeps-no-copy+"
    "\nv2&of-what-it-was-given~Pz5*nor-the-encoder@Kd9=once-the-line-is-out;Ys4";

std::string Encode(std::string_view password, std::uint32_t seed = 11) {
  char text[PWSCRAMBLE_ENCODED_MAX];
  const int n = pwscramble_encode_seeded(password.data(), password.size(), seed, text, sizeof text);
  EXPECT_GT(n, 0);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

struct Answer {
  std::string prompt;
  std::string typed;
};

struct ScanCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  StopAt stop;
  std::string password;  // what must be gone from memory at the stop
  // Standard input, a pipe, written in these parts, each read before the next is written; the
  // last once the program is traced. With answers: a file holding their concatenation.
  std::vector<std::string> input;
  // Typed on the program's terminal at each prompt; none: the program has no terminal.
  std::vector<Answer> answers;
  int status;
  std::string encodedLine = {};  // read by the program, and gone too at the stop
  // The password must be in memory at the stop, where the program hands it over: the case shows
  // that the scan finds what is there.
  bool handedOver = false;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.name;
}

bool WaitUntilRead(int pipeWrite) {
  for (int i = 0; i < 30000; ++i) {
    int bytes = 0;
    if (ioctl(pipeWrite, FIONREAD, &bytes) == 0 && bytes == 0) return true;
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  return false;
}

bool WriteString(int fd, std::string_view bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void ExpectGone(const MemoryScan& scan, const ScanCase& c) {
  const MemoryScan::Remnant remnant = scan.LargestRemnant(c.password);
  if (c.handedOver) {
    EXPECT_EQ(remnant.bytes, c.password.size());
    return;
  }
  EXPECT_LE(remnant.bytes, kRegisterBytes)
      << "of the password's " << c.password.size() << " bytes, a buffer at " << remnant.place
      << " still holds these";
  if (!c.encodedLine.empty()) {
    EXPECT_EQ(scan.Find(c.encodedLine, kDigitWindow), std::vector<std::string>{})
        << "a copy of the encoded line is left in memory";
  }
}

// The program on pipes: its input written in parts, the last once it is traced.
void RunOnPipes(const ScanCase& c) {
  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdinFd = in.read.get();
  setup.stdoutFd = out.write.get();
  setup.stderrFd = err.write.get();
  const pid_t pid = StartChild(c.program, c.args, setup);
  ASSERT_GT(pid, 0);
  in.read.Reset();
  out.write.Reset();
  err.write.Reset();
  for (std::size_t part = 0; part + 1 < c.input.size(); ++part) {
    const bool read = WriteString(in.write.get(), c.input[part]) && WaitUntilRead(in.write.get());
    ASSERT_TRUE(read);
  }
  MemoryScan scan(pid, c.program, c.stop);
  ASSERT_EQ(scan.error(), 0) << "cannot trace the program";
  if (!c.input.empty()) {
    ASSERT_TRUE(WriteString(in.write.get(), c.input.back()));
  }
  in.write.Reset();
  const bool stopped = scan.RunToStop();
  const std::string output = ReadAll(out.read.get());
  const std::string errors = ReadAll(err.read.get());
  EXPECT_EQ(WaitChild(pid), c.status) << errors;
  ASSERT_TRUE(stopped);
  ExpectGone(scan, c);
}

// The program as a job on a terminal, traced before the last answer is typed.
void RunOnTerminal(const ScanCase& c) {
  std::string stored;
  for (const std::string& part : c.input)
    stored += part;
  const Fd in = ScratchFileWith(stored);
  TerminalJob job(c.program, c.args, c.input.empty() ? -1 : in.get());
  ASSERT_GT(job.pid(), 0);
  for (std::size_t i = 0; i + 1 < c.answers.size(); ++i) {
    ASSERT_TRUE(job.WaitFor(c.answers[i].prompt));
    ASSERT_TRUE(job.WaitUntilAsleep());
    job.Type(c.answers[i].typed);
  }
  ASSERT_TRUE(job.WaitFor(c.answers.back().prompt));
  ASSERT_TRUE(job.WaitUntilAsleep());
  MemoryScan scan(job.pid(), c.program, c.stop);
  ASSERT_EQ(scan.error(), 0) << "cannot trace the program";
  job.Type(c.answers.back().typed);
  const bool stopped = scan.RunToStop();
  EXPECT_EQ(EndOf(job), c.status) << job.Errors();
  ASSERT_TRUE(stopped);
  ExpectGone(scan, c);
}

class MemoryScanAtEnd : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MemoryScanAtEnd, NoPasswordIsLeftInMemory) {
  if (const std::optional<std::string> why = MemoryScanUnavailable()) GTEST_SKIP() << *why;
  const ScanCase& c = GetParam();
  if (c.answers.empty())
    RunOnPipes(c);
  else
    RunOnTerminal(c);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, MemoryScanAtEnd,
    ::testing::Values(
        // The password goes to COMMAND on a pipe; the copy written to it is this program's.
        ScanCase{"exec_pipe_at_execve",
                 PWSCRAMBLE_SCAN_EXEC,
                 {"--stdin=-", "true"},
                 StopAt::kExecve,
                 std::string(kPassword),
                 {Encode(kPassword) + "\n"},
                 {},
                 0,
                 Encode(kPassword)},
        // The environment COMMAND gets holds the password when it replaces the program.
        ScanCase{"exec_environment_at_execve",
                 PWSCRAMBLE_SCAN_EXEC,
                 {"--env=PW=-", "true"},
                 StopAt::kExecve,
                 std::string(kPassword),
                 {Encode(kPassword) + "\n"},
                 {},
                 0,
                 {},
                 true},
        // The environment made for COMMAND, which could not be run.
        ScanCase{"exec_environment_after_failed_execve",
                 PWSCRAMBLE_SCAN_EXEC,
                 {"--env=PW=-", "/nonexistent/command"},
                 StopAt::kExit,
                 std::string(kPassword),
                 {Encode(kPassword) + "\n"},
                 {},
                 127,
                 Encode(kPassword)},
        // A stored file of two lines is refused before the first is decoded; the reading stops
        // in the middle of the input.
        ScanCase{"exec_second_stored_line",
                 PWSCRAMBLE_SCAN_EXEC,
                 {"--stdin=-", "true"},
                 StopAt::kExit,
                 std::string(kPassword),
                 {Encode(kPassword) + "\n" + Encode(kPassword, 12) + "\n"},
                 {},
                 125,
                 Encode(kPassword, 12)},
        // The decoded passwords pass through the output buffer.
        ScanCase{"decode_to_output",
                 PWSCRAMBLE_SCAN_DECODER,
                 {},
                 StopAt::kExit,
                 std::string(kPassword),
                 {Encode(kPassword) + "\n"},
                 {},
                 0,
                 Encode(kPassword)},
        // A refused password was decoded into the output buffer, and never written.
        ScanCase{"decode_refused_line_feed",
                 PWSCRAMBLE_SCAN_DECODER,
                 {},
                 StopAt::kExit,
                 std::string(kSplitPassword),
                 {Encode(kSplitPassword) + "\n"},
                 {},
                 1,
                 Encode(kSplitPassword)},
        ScanCase{"decode_verify",
                 PWSCRAMBLE_SCAN_DECODER,
                 {"--verify=-"},
                 StopAt::kExit,
                 std::string(kPassword),
                 {Encode(kPassword) + "\n"},
                 {{"Password: ", std::string(kPassword) + "\n"}},
                 0,
                 Encode(kPassword)},
        ScanCase{"encode_lines",
                 PWSCRAMBLE_SCAN_ENCODER,
                 {},
                 StopAt::kExit,
                 std::string(kPassword),
                 {std::string(kPassword) + "\n"},
                 {},
                 0},
        // Two reads cut the line: its start is kept in the line buffer, and the second read
        // leaves the tail of the first in the chunk.
        ScanCase{"encode_line_cut_by_reads",
                 PWSCRAMBLE_SCAN_ENCODER,
                 {},
                 StopAt::kExit,
                 std::string(kPassword),
                 {std::string(kPassword.substr(0, 130)), std::string(kPassword.substr(130)) + "\n"},
                 {},
                 0},
        ScanCase{"encode_prompt",
                 PWSCRAMBLE_SCAN_ENCODER,
                 {"--prompt"},
                 StopAt::kExit,
                 std::string(kPassword),
                 {},
                 {{"Password: ", std::string(kPassword) + "\n"},
                  {"Retype password: ", std::string(kPassword) + "\n"}},
                 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pwscramble_e2e
