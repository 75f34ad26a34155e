// SPDX-License-Identifier: MIT
#include "process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace pwscramble_e2e {

// The descriptor held before is closed first, then the other's is taken over. Without the self
// check, an object assigned to itself would close its descriptor and be left with -1.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

// Ownership passes to the caller and nothing is closed. The -1 left behind makes the destructor of
// a moved-from Fd do nothing.
int Fd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Going back to -1 makes a second call, or the destructor after it, harmless: the number may by
// then belong to another open file.
void Fd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Pipe MakePipe() {
  int ends[2];
  // The flag does not pass to the copies that dup2 makes in StartChild, so descriptors 0 to 2
  // survive the exec while the ends themselves close.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << errno;
    return {};
  }
  return {Fd(ends[0]), Fd(ends[1])};
}

Fd MakeScratchFile() {
  std::string path = ::testing::TempDir() + "pwscramble-e2e-XXXXXX";
  // mkostemp writes the chosen name over the X's in path, so the unlink below removes the file
  // really made. The file then lives on without a name until its last descriptor closes.
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "mkostemp " << path << ": " << errno;
    return Fd();
  }
  unlink(path.c_str());
  return Fd(fd);
}

Fd ScratchFileWith(std::string_view bytes) {
  Fd file = MakeScratchFile();
  std::size_t done = 0;
  // A write may take only part of the bytes, so each round goes on from done. An error other than
  // EINTR ends the loop, and the expectation below reports the shortfall.
  while (done < bytes.size()) {
    const ssize_t n = write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(done, bytes.size()) << "scratch file: " << std::strerror(errno);
  // A child given this descriptor shares its offset; without the rewind it would start at the end
  // and read nothing.
  lseek(file.get(), 0, SEEK_SET);
  return file;
}

std::string FileContents(int fd) {
  std::string contents;
  char chunk[4096];
  for (off_t offset = 0;;) {
    // pread takes its own offset and leaves the shared one alone, so the contents are read from
    // the start even though the child's writes moved the descriptor to the end.
    const ssize_t n = pread(fd, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
    offset += n;
  }
  return contents;
}

pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildSetup& setup) {
  // Everything the child needs is prepared here: between fork and exec it may only make
  // async-signal-safe calls.
  std::vector<std::string> storage;
  // The pointers in argv point into these strings, so storage must be complete before the first is
  // taken. Program "p" with the argument "-x" gives "p", "-x", nullptr.
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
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
    // Descriptors 0 to 2 are taken by the time their turn comes, so the order matters: every
    // given descriptor is above 2 or already in its place.
    dup2(setup.stdinFd >= 0 ? setup.stdinFd : devNull.get(), 0);
    if (setup.stderrFd >= 0) dup2(setup.stderrFd, 2);
    if (setup.stdoutFd >= 0) {
      dup2(setup.stdoutFd, 1);
    } else {
      // The child inherits the test's own standard output and would write there if it were left
      // open.
      close(1);
    }
    if (setup.stderrFd < 0) close(2);
    if (setup.fileSizeLimit) {
      const struct rlimit limit = {*setup.fileSizeLimit, *setup.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (setup.coreSizeLimit) {
      struct rlimit limit;
      // The hard limit is read so that it can be passed back unchanged; only the soft one moves. A
      // value above the hard limit makes setrlimit fail for an ordinary user, and the child ends
      // with 126.
      if (getrlimit(RLIMIT_CORE, &limit) != 0) _exit(126);
      limit.rlim_cur = *setup.coreSizeLimit;
      if (setrlimit(RLIMIT_CORE, &limit) != 0) _exit(126);
    }
    if (setup.addressSpaceLimit) {
      const struct rlimit limit = {*setup.addressSpaceLimit, *setup.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (setup.workingDirectory != nullptr && chdir(setup.workingDirectory) != 0) _exit(126);
    if (setup.newSession && setsid() < 0) _exit(126);
    if (setup.user) {
      // The order matters: once the user id is given up, the process may no longer change its
      // groups. Setting the real, effective and saved ids together leaves none to switch back to.
      if (setgroups(0, nullptr) != 0 || setresgid(*setup.user, *setup.user, *setup.user) != 0 ||
          setresuid(*setup.user, *setup.user, *setup.user) != 0)
        _exit(126);
    }
    if (setup.alarmSeconds != 0) alarm(setup.alarmSeconds);
    ExecWithDefaultSignals(argv.data(), setup.ignorePipeSignal);
  }
  return pid;
}

void ExecWithDefaultSignals(char* const* argv, bool ignorePipeSignal) {
  // An ignored signal stays ignored across an exec, and so does the mask of blocked ones, hence
  // both are reset here. The calls for SIGKILL and SIGSTOP fail, which changes nothing.
  for (int signal = 1; signal < NSIG; ++signal)
    ::signal(signal, signal == SIGPIPE && ignorePipeSignal ? SIG_IGN : SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(argv[0], argv);
  // Reached only when execv fails. _exit, unlike exit, neither runs the test's exit handlers nor
  // flushes its copied stdio buffers a second time.
  _exit(127);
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
  // Exit statuses end at 255, so the two ranges cannot meet: a child ended by SIGPIPE, signal 13,
  // gives 1013.
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args) {
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  // The braces fill the first three members of ChildSetup in the order of their declaration:
  // stdoutFd, stderrFd, fileSizeLimit. Standard input is left at /dev/null.
  const pid_t pid = StartChild(program, args, {out.write.get(), err.write.get(), std::nullopt});
  // A pipe reports its end only when no writing end is open, so the test must drop its own copies
  // before it reads.
  out.write.Reset();
  err.write.Reset();
  // Every output of these programs fits a pipe's buffer, so reading one pipe after the other
  // cannot block the child.
  Outcome outcome;
  outcome.out = ReadAll(out.read.get());
  outcome.err = ReadAll(err.read.get());
  // Without a child there is nothing to wait for, and waitpid would take -1 to mean any child.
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

Outcome RunWithStdinFd(const std::string& program, const std::vector<std::string>& args,
                       int stdinFd, ChildSetup setup) {
  // A file takes output of any length without blocking the child, while the test reads standard
  // error to its end. It is read back only after the child has ended.
  const Fd out = MakeScratchFile();
  Pipe err = MakePipe();
  setup.stdinFd = stdinFd;
  setup.stdoutFd = out.get();
  setup.stderrFd = err.write.get();
  const pid_t pid = StartChild(program, args, setup);
  err.write.Reset();
  Outcome outcome;
  outcome.err = ReadAll(err.read.get());
  outcome.status = pid < 0 ? -1 : WaitChild(pid);
  outcome.out = FileContents(out.get());
  return outcome;
}

Outcome RunWithInput(const std::string& program, const std::vector<std::string>& args,
                     std::string_view input, Sink sink, const char* workingDirectory) {
  const Fd in = ScratchFileWith(input);
  Fd out;
  switch (sink) {
    case Sink::kFile:
      out = MakeScratchFile();
      break;
    case Sink::kDevNull:
      out = Fd(open("/dev/null", O_WRONLY | O_CLOEXEC));
      break;
    case Sink::kDevFull:
      out = Fd(open("/dev/full", O_WRONLY | O_CLOEXEC));
      break;
    case Sink::kClosed:
      // out keeps its -1, which StartChild takes as standard output closed.
      break;
    case Sink::kBrokenPipe:
    case Sink::kBrokenPipeSignalIgnored: {
      Pipe pipe = MakePipe();
      out = std::move(pipe.write);
      break;  // the reading end closes here
    }
  }
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdoutFd = out.get();
  setup.stderrFd = err.write.get();
  setup.stdinFd = in.get();
  setup.workingDirectory = workingDirectory;
  setup.ignorePipeSignal = sink == Sink::kBrokenPipeSignalIgnored;
  const pid_t pid = StartChild(program, args, setup);
  err.write.Reset();
  Outcome outcome;
  outcome.err = ReadAll(err.read.get());
  outcome.status = pid < 0 ? -1 : WaitChild(pid);
  if (sink == Sink::kFile) outcome.out = FileContents(out.get());
  return outcome;
}

std::optional<std::vector<std::size_t>> StandardOutputWrites(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             std::string_view input, Sink sink,
                                                             Outcome* outcome) {
  const std::string strace = PWSCRAMBLE_SUPPORT_STRACE;
  if (strace.empty() || access(strace.c_str(), X_OK) != 0) return std::nullopt;
  std::string tracePath = ::testing::TempDir() + "pwscramble-e2e-trace-XXXXXX";
  // The log is opened before strace runs; strace writes to the same file by its path, so this
  // descriptor reads the result afterwards.
  const Fd trace(mkostemp(tracePath.data(), O_CLOEXEC));
  // With -s 0 strace leaves out the bytes written, so a program's output cannot confuse the search
  // for the result below.
  std::vector<std::string> straceArgs = {"-qq", "-e", "trace=write", "-e",      "signal=none",
                                         "-s",  "0",  "-o",          tracePath, program};
  straceArgs.insert(straceArgs.end(), args.begin(), args.end());
  const Outcome run = RunWithInput(strace, straceArgs, input, sink);
  const std::string log = FileContents(trace.get());
  unlink(tracePath.c_str());
  // A failed run with an empty log means that nothing was traced. With a log, the status is taken
  // as the program's own and left to the caller.
  if (run.status != 0 && log.empty()) return std::nullopt;
  if (outcome != nullptr) *outcome = run;

  std::vector<std::size_t> sizes;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    const std::size_t result = line.rfind("= ");
    // Searching backwards from position 0 tests only whether the line starts so. From a line
    // ending in "= 4096" the number after the last "= " is taken, 4096: what the call wrote, not
    // what it was asked to write.
    if (line.rfind("write(1,", 0) != 0 || result == std::string::npos) continue;
    sizes.push_back(std::strtoul(line.c_str() + result + 2, nullptr, 10));
  }
  return sizes;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = ::testing::TempDir() + "pwscramble-e2e-files-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // rmdir removes only an empty folder, so the files made through File go first.
  for (const std::string& file : files_)
    unlink(file.c_str());
  rmdir(path_.c_str());
}

// A name used again replaces the file's contents. Its path is then listed twice, and the second
// unlink in the destructor merely fails.
std::string ScratchFolder::File(const std::string& name, std::string_view bytes) {
  std::string path = path_ + "/" + name;
  const Fd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  EXPECT_GE(file.get(), 0) << path << ": " << std::strerror(errno);
  EXPECT_EQ(write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  files_.push_back(path);
  return path;
}

// A folder that cannot be opened gives a test failure and an empty set. The set sorts the names,
// so the order in which readdir returns them does not matter.
std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  DIR* const dir = opendir(folder.c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << folder << ": " << std::strerror(errno);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

}  // namespace pwscramble_e2e
