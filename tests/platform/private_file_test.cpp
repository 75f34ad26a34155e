// SPDX-License-Identifier: MIT
// The private file of pwscramble-exec over the real system with single calls scripted: where the
// system cannot make one, pwscramble-exec refuses, runs nothing and leaves no handle open.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "posix_mock.h"
#include "process.h"
#include "pwscramble-exec/exec_tool.h"
#include "pwscramble/pwscramble.h"

namespace pwscramble {
namespace {

// The descriptors open in this process.
std::set<std::string> OpenHandles() {
  // The entries are descriptor numbers as text, so two of these sets are equal only when the same
  // numbers are open, not merely as many.
  return pwscramble_e2e::FolderEntries("/proc/self/fd");
}

TEST(PrivateFile, NeverTakesAStandardHandle) {
  // A process started with standard input closed gets 0 from memfd_create.
  const int saved = fcntl(kStandardInput, F_DUPFD_CLOEXEC, 3);
  // The copy is asked for at 3 or above, so it cannot land on a standard handle and hide the gap
  // that the test makes at 0.
  ASSERT_GE(saved, 0);
  ASSERT_EQ(close(kStandardInput), 0);
  const PrivateFileResult file = MakePrivateFile();
  // Asked before dup2 fills 0 again; afterwards the answer would be lost.
  const bool standardInputClosed = fcntl(kStandardInput, F_GETFD) < 0;
  // Standard input comes back before the result is checked, since a failed ASSERT returns at once
  // and would leave it closed for later tests.
  ASSERT_EQ(dup2(saved, kStandardInput), kStandardInput);
  close(saved);
  ASSERT_EQ(file.error, 0u);
  EXPECT_GE(file.handle, 3);
  EXPECT_TRUE(standardInputClosed);
  struct stat info = {};
  ASSERT_EQ(fstat(file.handle, &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, geteuid());
  // The path carries the process number instead of "self", which in another process would lead to
  // that process's own descriptors.
  EXPECT_EQ(std::string(file.path),
            "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(file.handle));
  close(file.handle);
}

// The one call that fails in a case, with its error; every other call is the system's.
struct Failure {
  const char* name;
  // A label that the fakes below compare, not always a function's name: "F_ADD_SEALS" is one fcntl
  // command and "open /proc" one kind of path.
  const char* call;
  int error;
};

// The fakes get no context argument, so they share these three variables; SetUp sets them afresh
// for each case.
Failure failing;
std::string errorOutput;
int commandsRun;

int MemfdCreate(const char* name, unsigned flags) {
  if (std::strcmp(failing.call, "memfd_create") != 0) return ::memfd_create(name, flags);
  errno = failing.error;
  return -1;
}

int Fcntl(int fd, int command, ...) {
  va_list rest;
  va_start(rest, command);
  const long argument = va_arg(rest, long);
  va_end(rest);
  // Only adding seals can fail here; every other fcntl command still reaches the system.
  if (command == F_ADD_SEALS && std::strcmp(failing.call, "F_ADD_SEALS") == 0) {
    errno = failing.error;
    return -1;
  }
  return ::fcntl(fd, command, argument);
}

int Fchmod(int fd, mode_t mode) {
  if (std::strcmp(failing.call, "fchmod") != 0) return ::fchmod(fd, mode);
  errno = failing.error;
  return -1;
}

int Open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, int));
  va_end(rest);
  // Only paths under /proc/ fail, so opening the stored password file elsewhere still works.
  if (std::strncmp(path, "/proc/", 6) == 0 && std::strcmp(failing.call, "open /proc") == 0) {
    errno = failing.error;
    return -1;
  }
  return ::open(path, flags, mode);
}

ssize_t Write(int fd, const void* bytes, size_t count) {
  if (fd != kStandardError) return ::write(fd, bytes, count);
  // Standard error is collected instead of written, and the whole count is reported as taken, so
  // the message can be compared byte for byte.
  errorOutput.append(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}

int Execvpe(const char*, char* const*, char* const*) {
  // A real exec that succeeded would replace the test process; this one counts the attempt and
  // fails, so control returns to the test.
  ++commandsRun;
  errno = ENOENT;
  return -1;
}

class NoPrivateFile : public ::testing::TestWithParam<Failure> {
 protected:
  void SetUp() override {
    failing = GetParam();
    errorOutput.clear();
    commandsRun = 0;
    posix_mock::memfd_create = MemfdCreate;
    posix_mock::fcntl = Fcntl;
    posix_mock::fchmod = Fchmod;
    posix_mock::open = Open;
    posix_mock::write = Write;
    posix_mock::execvpe = Execvpe;
    char text[PWSCRAMBLE_ENCODED_MAX];
    const int n = pwscramble_encode_seeded("alpha", 5, 5, text, sizeof text);
    ASSERT_GT(n, 0);
    stored_ = folder_.File("stored.txt", std::string(text, static_cast<std::size_t>(n)) + "\n");
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so the fakes do not reach later
  // tests.
  void TearDown() override { posix_mock::RestoreAll(); }

  int Run(std::vector<std::string> args) {
    // The name goes in before any pointer is taken, because inserting moves the strings that argv
    // points into.
    args.insert(args.begin(), "pwscramble-exec");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The count leaves out the program name: four arguments from the test make five strings, and
    // the area gets 4.
    CommandLineArea area = {argv[0], argv.data() + 1, static_cast<int>(args.size()) - 1};
    return RunExecTool(area);
  }

  pwscramble_e2e::ScratchFolder folder_;
  std::string stored_;
};

TEST_P(NoPrivateFile, RefusedWithNothingRunAndNoHandleLeftOpen) {
  const std::set<std::string> before = OpenHandles();
  for (const char* option : {"--file-arg=", "--file-env=PW="}) {
    SCOPED_TRACE(option);
    errorOutput.clear();
    EXPECT_EQ(Run({option + stored_, "--", "cat", "{}"}), kExecFailed);
    EXPECT_EQ(errorOutput, "pwscramble-exec: " + stored_ + ": no private file for its password: " +
                               std::strerror(failing.error) + "\n");
    // The counter is not cleared between the two options, so an attempt under the first would also
    // fail the check under the second.
    EXPECT_EQ(commandsRun, 0);
  }
  // Compared after both runs, so a handle left by either option shows.
  EXPECT_EQ(OpenHandles(), before);
}

// The expected message uses strerror of the scripted error, so the two memfd_create cases also
// show that the code is passed on and not replaced by a fixed one.
INSTANTIATE_TEST_SUITE_P(Calls, NoPrivateFile,
                         ::testing::Values(Failure{"no_memfd", "memfd_create", ENOSYS},
                                           Failure{"no_sealing", "memfd_create", EINVAL},
                                           Failure{"seals_refused", "F_ADD_SEALS", EINVAL},
                                           Failure{"mode_refused", "fchmod", EPERM},
                                           Failure{"no_proc", "open /proc", ENOENT}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pwscramble
