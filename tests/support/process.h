// Starting the programs under test as a user's shell would, with the standard handles and limits
// each case needs, and reading what they print. Both programs' end-to-end suites use these.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_PROCESS_H
#define PWSCRAMBLE_TESTS_SUPPORT_PROCESS_H

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Everything in the file, read from its start.
std::string FileContents(int fd);
// Reads fd until end of file.
std::string ReadAll(int fd);

struct ChildSetup {
  int stdoutFd = -1;  // -1: the child starts with standard output closed
  int stderrFd = -1;  // -1: closed
  std::optional<rlim_t> fileSizeLimit;
};

// Starts program with the arguments (argv[0] is the program path) and the given standard
// handles; standard input is /dev/null.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildSetup& setup);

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

// Printable form of bytes for failure messages.
std::string Escaped(std::string_view bytes);

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_SUPPORT_PROCESS_H
