#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace pwscramble_e2e {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int Fd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Fd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << errno;
    return {};
  }
  return {Fd(ends[0]), Fd(ends[1])};
}

Fd MakeScratchFile() {
  std::string path = ::testing::TempDir() + "pwscramble-e2e-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "mkostemp " << path << ": " << errno;
    return Fd();
  }
  unlink(path.c_str());
  return Fd(fd);
}

std::string FileContents(int fd) {
  std::string contents;
  char chunk[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = pread(fd, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
    offset += n;
  }
  return contents;
}

std::string ReadAll(int fd) {
  std::string contents;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  return contents;
}

pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildSetup& setup) {
  // Everything the child needs is prepared here: between fork and exec it may only make
  // async-signal-safe calls.
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const Fd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << errno;
    return -1;
  }
  if (pid == 0) {
    dup2(devNull.get(), 0);
    if (setup.stderrFd >= 0) dup2(setup.stderrFd, 2);
    if (setup.stdoutFd >= 0) {
      dup2(setup.stdoutFd, 1);
    } else {
      close(1);
    }
    if (setup.stderrFd < 0) close(2);
    if (setup.fileSizeLimit) {
      const struct rlimit limit = {*setup.fileSizeLimit, *setup.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The test process may ignore SIGPIPE; the tool must cope with the default as a user has it.
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << errno;
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args) {
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  const pid_t pid = StartChild(program, args, {out.write.get(), err.write.get(), std::nullopt});
  out.write.Reset();
  err.write.Reset();
  // Every output of these programs fits a pipe's buffer, so reading one pipe after the other
  // cannot block the child.
  Outcome outcome;
  outcome.out = ReadAll(out.read.get());
  outcome.err = ReadAll(err.read.get());
  outcome.status = pid < 0 ? -1 : WaitChild(pid);
  return outcome;
}

Outcome RunWithStdout(const std::string& program, const std::vector<std::string>& args,
                      int stdoutFd, std::optional<rlim_t> fileSizeLimit) {
  Pipe err = MakePipe();
  const pid_t pid = StartChild(program, args, {stdoutFd, err.write.get(), fileSizeLimit});
  err.write.Reset();
  Outcome outcome;
  outcome.err = ReadAll(err.read.get());
  outcome.status = pid < 0 ? -1 : WaitChild(pid);
  return outcome;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '\\') {
      text.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

}  // namespace pwscramble_e2e
