/*
 * Runs the programs under test as child processes, collects what they write and how they end, and
 * parses, checks or builds the texts involved. Both runners keep one order: make the pipes, start
 * the child, close the parent's write ends, read to the end of file, and reap the child last.
 * Descriptors made here are owned by Fd and opened close-on-exec. A failed pipe, fork or wait
 * marks the running test as failed and still returns a value, so callers go on.
 */
#include "e2e_support.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "pwscramble/codec.h"

namespace pwscramble_e2e {

Fd& Fd::operator=(Fd&& other) noexcept {
  // Moving onto itself must change nothing: without the check, Reset would close the descriptor
  // that is about to be taken over.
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
  // With its name gone, the file lasts as long as a descriptor to it is open and needs no cleaning
  // up.
  unlink(path.c_str());
  return Fd(fd);
}

std::string FileContents(int fd) {
  std::string contents;
  char chunk[4096];
  for (off_t offset = 0;;) {
    // pread leaves the file offset alone, which a child writing through a duplicate of this
    // descriptor shares.
    const ssize_t n = pread(fd, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
    offset += n;
  }
  return contents;
}

// Returns once every write end of a pipe is closed, so a write end still open in the caller would
// make it wait for ever.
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

// A negative stdoutFd or stderrFd gives the child a closed stream, not the parent's. Returns -1 if
// fork fails; otherwise the caller must pass the pid to WaitChild, or the ended child stays a
// zombie.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildSetup& setup) {
  // Everything the child needs is prepared here: between fork and exec it may only make
  // async-signal-safe calls.
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once storage is complete, because its growth would move the strings.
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
    // dup2 leaves close-on-exec off on the copy, so the streams set up here stay open across
    // execv.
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
      // 126 marks a limit that could not be set and 127, below, a program that could not be
      // started. _exit skips the exit handlers and stdio buffers copied from the parent.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The test process may ignore SIGPIPE; the tool must cope with the default as a user has it.
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Exit codes are 0 to 255, so adding 1000 keeps signals apart: a child killed by SIGPIPE, signal
// 13, gives 1013.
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

// The caller keeps stdoutFd and reads it itself; out in the outcome stays empty.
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

ToolLines SplitFirstLine(const std::string& out) {
  const std::size_t end = out.find("\r\n");
  if (end == std::string::npos) return {false, out, ""};
  return {true, out.substr(0, end), out.substr(end + 2)};
}

::testing::AssertionResult IsEncodedText(std::string_view line, std::size_t passwordLength) {
  // A password of 8 characters takes 3 * (8 + 3) = 33 digits; from 255 characters on, 6 are
  // expected.
  const std::size_t digits = passwordLength >= 255 ? 6 : 3 * (passwordLength + 3);
  if (line.size() != digits)
    return ::testing::AssertionFailure()
           << line.size() << " characters, expected " << digits << ": " << Escaped(line);
  for (std::size_t i = 0; i < line.size(); i += 3) {
    const std::string_view triple = line.substr(i, 3);
    for (const char c : triple)
      if (c < '0' || c > '9')
        return ::testing::AssertionFailure() << "not a digit at " << i << ": " << Escaped(line);
    // Accepts 100 to 255 and 300 to 999: 255 passes as hundreds, 999 as mask, while 099 and 256
    // fail.
    const int tensAndUnits = (triple[1] - '0') * 10 + (triple[2] - '0');
    const char first = triple[0];
    const bool hundreds = (first == '1') || (first == '2' && tensAndUnits <= 55);
    const bool mask = first >= '3';
    if (!hundreds && !mask)
      return ::testing::AssertionFailure()
             << "triple " << i / 3 + 1 << " is " << triple << ": " << Escaped(line);
  }
  return ::testing::AssertionSuccess();
}

std::string Decode(std::string_view encoded) {
  const pwscramble::ShortText decoded = pwscramble::DecodePasswordCopy(encoded);
  return std::string(reinterpret_cast<const char*>(decoded.bytes + 1), pwscramble::Length(decoded));
}

std::string RandomPassword(std::size_t length, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(33, 255);
  std::string password;
  for (std::size_t i = 0; i < length; ++i)
    password.push_back(static_cast<char>(static_cast<unsigned char>(byte(generator))));
  return password;
}

std::optional<std::uint32_t> ReportAddress(std::string_view line) {
  static constexpr std::string_view kAt = " at ";
  // "Runtime error 203 at 0000ABCD." gives 0xABCD; lower-case digits give nullopt, and eight
  // digits fill 32 bits without overflow.
  const std::size_t at = line.find(kAt);
  if (!line.starts_with("Runtime error ") || at == std::string_view::npos ||
      line.size() < at + kAt.size() + 8)
    return std::nullopt;
  std::uint32_t address = 0;
  for (const char c : line.substr(at + kAt.size(), 8)) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    address = address * 16 + digit;
  }
  return address;
}

std::string ReportLine(int number, std::uint32_t address, std::uint32_t faultCode) {
  char line[80];
  if (faultCode != 0) {
    std::snprintf(line, sizeof line, "Runtime error %d at %08X (Exception %08X).\r\n", number,
                  address, faultCode);
  } else {
    std::snprintf(line, sizeof line, "Runtime error %d at %08X.\r\n", number, address);
  }
  return line;
}

std::optional<std::string> SourceOf(const std::string& program, std::uint32_t address) {
  if (std::string_view(kAddr2line).empty() || access(kAddr2line, X_OK) != 0) return std::nullopt;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", address);
  Outcome outcome = RunProgram(kAddr2line, {"-e", program, hex});
  if (outcome.status != 0) return std::nullopt;
  while (!outcome.out.empty() && outcome.out.back() == '\n')
    outcome.out.pop_back();
  return outcome.out;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so that a literal \x0D in the input cannot be
    // mistaken for a carriage return.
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
