// SPDX-License-Identifier: MIT
// Starting the programs under test as a user's shell would, with the standard handles and limits
// each case needs, and reading what they print. Both programs' end-to-end suites use these.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_PROCESS_H
#define PWSCRAMBLE_TESTS_SUPPORT_PROCESS_H

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace pwscramble_e2e {

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int get() const { return fd_; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};
// A pipe whose ends are closed on exec, so that a child holds only the end it is given.
Pipe MakePipe();

// A regular file, already unlinked, open for reading and writing.
Fd MakeScratchFile();
// A scratch file holding bytes, positioned at its start.
Fd ScratchFileWith(std::string_view bytes);
// Everything in the file, read from its start.
std::string FileContents(int fd);

struct ChildSetup {
  int stdoutFd = -1;  // -1: the child starts with standard output closed
  int stderrFd = -1;  // -1: closed
  std::optional<rlim_t> fileSizeLimit;
  int stdinFd = -1;                        // -1: /dev/null
  const char* workingDirectory = nullptr;  // nullptr: the test's own
  bool newSession = false;                 // a session of its own, without a terminal
  // The soft core size limit, at most the test's hard one.
  std::optional<rlim_t> coreSizeLimit = std::nullopt;
  // Run as this user and group id; only a test run by root can.
  std::optional<uid_t> user = std::nullopt;
  // SIGPIPE ignored, as some callers start their children, instead of at its default action.
  bool ignorePipeSignal = false;
  // The limit of the address space, soft and hard.
  std::optional<rlim_t> addressSpaceLimit = std::nullopt;
  // A guard against a program that never ends: SIGALRM, at its default action unless the
  // program catches it, after this many seconds (0: none). The alarm outlasts the exec.
  unsigned alarmSeconds = 0;
};

// Starts program with the arguments (argv[0] is the program path) and the given standard
// handles, every signal at its default action and none blocked. The child ends with status 126
// when a setting cannot be made, 127 when the program cannot be started.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildSetup& setup);

// In a child between fork and exec: the signals as a user's shell leaves them (the default action
// for each, none blocked; SIGPIPE ignored when ignorePipeSignal), since the test process may
// ignore or block some; then execv of argv, and exit status 127 when that fails.
// Async-signal-safe.
[[noreturn]] void ExecWithDefaultSignals(char* const* argv, bool ignorePipeSignal = false);

// Waits for the child: its exit status, or 1000 plus the signal number when a signal ended it.
int WaitChild(pid_t pid);

struct Outcome {
  std::string out;  // empty when standard output was not a pipe of ours
  std::string err;
  int status;  // as WaitChild
};

// Runs program with standard output and standard error on pipes.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs program with standard output on stdoutFd (-1: closed) and standard error on a pipe.
Outcome RunWithStdout(const std::string& program, const std::vector<std::string>& args,
                      int stdoutFd, std::optional<rlim_t> fileSizeLimit = std::nullopt);

// Runs program with standard input on stdinFd, which stays the caller's, with its offset;
// standard output to a scratch file, whose contents become Outcome::out; standard error on a
// pipe; and the other settings of setup, whose handles are set here.
Outcome RunWithStdinFd(const std::string& program, const std::vector<std::string>& args,
                       int stdinFd, ChildSetup setup = {});

// Where standard output of a line program goes.
enum class Sink {
  kFile,                     // a scratch file, whose contents become Outcome::out
  kDevNull,                  // /dev/null, a character device that is no terminal
  kDevFull,                  // every write fails with ENOSPC
  kClosed,                   // no standard output: EBADF
  kBrokenPipe,               // a pipe whose reading end is closed: SIGPIPE at its default action
  kBrokenPipeSignalIgnored,  // the same with SIGPIPE ignored, as some callers start a child: EPIPE
};

// Runs program with input on standard input (a file), standard output to sink and standard
// error on a pipe, in workingDirectory when it is given.
Outcome RunWithInput(const std::string& program, const std::vector<std::string>& args,
                     std::string_view input, Sink sink = Sink::kFile,
                     const char* workingDirectory = nullptr);

// The sizes of the writes to standard output that strace saw program make, with input on
// standard input and standard output to sink; nullopt when strace is not installed or cannot
// trace here. What the run printed and its status go to *outcome when it is given.
std::optional<std::vector<std::size_t>> StandardOutputWrites(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             std::string_view input,
                                                             Sink sink = Sink::kDevNull,
                                                             Outcome* outcome = nullptr);

// A folder of scratch files, removed with what it holds when it goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file of the folder holding bytes, readable by its owner only; returns its path.
  std::string File(const std::string& name, std::string_view bytes);

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// The names in folder, "." and ".." left out.
std::set<std::string> FolderEntries(const std::string& folder);

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_SUPPORT_PROCESS_H
