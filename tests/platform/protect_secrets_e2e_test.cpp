// SPDX-License-Identifier: MIT
// ProtectSecrets as the programs call it, seen from outside while each program waits: no core
// file (a core size limit of 0) and not dumpable, so that its /proc/PID files belong to root and
// another process of the same user cannot open its memory. A program that does not protect
// itself, cat, shows that the checks can tell the difference.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace pwscramble_e2e {
namespace {

// A process of root may read any process's memory, so a test run as root runs the programs as
// this user, and tries to read their memory as this user.
constexpr uid_t kUnprivileged = 65534;

uid_t ChildUser() {
  return geteuid() == 0 ? kUnprivileged : geteuid();
}

// The core size limits of process pid, as /proc/PID/limits shows them ("0 0" when both are 0).
std::string CoreLimits(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    std::istringstream fields(line.substr(std::strlen("Max core file size")));
    std::string soft, hard;
    fields >> soft >> hard;
    soft += ' ';
    return soft + hard;
  }
  return "?";
}

// The owner of /proc/PID/mem: root for a process that is not dumpable.
uid_t MemoryOwner(pid_t pid) {
  struct stat info = {};
  if (stat(("/proc/" + std::to_string(pid) + "/mem").c_str(), &info) != 0) return UINT32_MAX;
  return info.st_uid;
}

// Opens /proc/PID/mem from another process of the child's user: 0 when that worked, else errno.
int OpenMemoryAsTheSameUser(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/mem";
  const uid_t user = ChildUser();
  const pid_t helper = fork();
  if (helper == 0) {
    if (geteuid() != user && (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
      _exit(126);
    const int fd = open(path.c_str(), O_RDONLY);
    _exit(fd >= 0 ? 0 : errno);
  }
  return WaitChild(helper);
}

std::size_t BytesIn(int pipeFd) {
  int bytes = 0;
  ioctl(pipeFd, FIONREAD, &bytes);
  return static_cast<std::size_t>(bytes);
}

// Waits, a millisecond at a time, until done says so or the child has ended; false then.
bool WaitUntil(pid_t child, const std::function<bool()>& done) {
  for (int i = 0; i < 30000; ++i) {
    if (done()) return true;
    if (waitpid(child, nullptr, WNOHANG) != 0) return false;
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  return false;
}

enum class Wait { kForInput, kOnFullOutput };

struct ProgramCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  Wait wait;
  bool protects;
  int status;  // what the program ends with, once its input ends or its output is read
  // The hard core size limit stays, for the program that will replace this one.
  bool keepsHardLimit = false;
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

class ProtectSecrets : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProtectSecrets, NoCoreFileAndNoOtherProcessReadsTheMemory) {
  const ProgramCase& c = GetParam();
  struct rlimit core = {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are off for the test already";

  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  // One line of output fits, and then the pipe is full: "x" encodes to 12 digits and CR LF.
  constexpr std::size_t kFirstLine = 14;
  const auto capacity = static_cast<std::size_t>(fcntl(out.write.get(), F_GETPIPE_SZ));
  if (c.wait == Wait::kOnFullOutput) {
    const std::string filler(capacity - kFirstLine, 'f');
    ASSERT_EQ(write(out.write.get(), filler.data(), filler.size()),
              static_cast<ssize_t>(filler.size()));
  }
  ChildSetup setup;
  setup.stdinFd = in.read.get();
  setup.stdoutFd = out.write.get();
  setup.stderrFd = err.write.get();
  setup.coreSizeLimit = core.rlim_max;
  if (geteuid() == 0) setup.user = kUnprivileged;
  const pid_t pid = StartChild(c.program, c.args, setup);
  ASSERT_GT(pid, 0);
  in.read.Reset();
  out.write.Reset();
  err.write.Reset();

  // Once the program has read its input or written its first line, main has begun; it then
  // waits for more input or for room in the pipe.
  const bool waiting = c.wait == Wait::kForInput
                           ? write(in.write.get(), "x\n", 2) == 2 &&
                                 WaitUntil(pid, [&] { return BytesIn(in.write.get()) == 0; })
                           : WaitUntil(pid, [&] { return BytesIn(out.read.get()) == capacity; });
  if (!waiting) {
    const int status = WaitChild(pid);
    if (status == 127) GTEST_SKIP() << c.program << " cannot be run as uid " << ChildUser();
    FAIL() << "the program ended before it waited: status " << status << ", "
           << ReadAll(err.read.get());
  }

  const uid_t owner = MemoryOwner(pid);
  const std::string limits = CoreLimits(pid);
  const int opened = c.protects ? OpenMemoryAsTheSameUser(pid) : 0;
  in.write.Reset();
  ReadAll(out.read.get());
  const int status = WaitChild(pid);

  if (c.protects && c.keepsHardLimit) {
    EXPECT_EQ(limits.rfind("0 ", 0), 0u) << limits;
    EXPECT_NE(limits, "0 0");
  } else if (c.protects) {
    EXPECT_EQ(limits, "0 0");
  }
  if (c.protects) {
    EXPECT_EQ(owner, 0u) << "the process is dumpable: its files belong to its user";
    EXPECT_EQ(opened, EACCES) << "another process of the user opened its memory";
  } else {
    EXPECT_NE(limits, "0 0");
    EXPECT_EQ(owner, ChildUser());
  }
  EXPECT_EQ(status, c.status) << ReadAll(err.read.get());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProtectSecrets,
    ::testing::Values(
        ProgramCase{"pwscramble_encode", PWSCRAMBLE_PROTECT_ENCODER, {}, Wait::kForInput, true, 0},
        // "x" is not an encoded line.
        ProgramCase{
            "pwscramble_decode", PWSCRAMBLE_PROTECT_DECODER, {"--check"}, Wait::kForInput, true, 1},
        ProgramCase{"pwscramble", PWSCRAMBLE_PROTECT_TOOL, {"x"}, Wait::kOnFullOutput, true, 0},
        // Its stored file is standard input here; "x" is not an encoded line, so nothing runs.
        ProgramCase{"pwscramble_exec",
                    PWSCRAMBLE_PROTECT_EXEC,
                    {"--stdin=-", "true"},
                    Wait::kForInput,
                    true,
                    125,
                    true},
        ProgramCase{"cat_protects_nothing", "/bin/cat", {}, Wait::kForInput, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pwscramble_e2e
