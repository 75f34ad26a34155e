// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace pwscramble_e2e {

namespace {

// How long a wait for the program lasts before the test gives up on it: a hang must fail the
// test, not stop the suite. Nothing is measured against it.
constexpr int kPatienceMs = 30000;

// Waits until fd can be read; false when the patience runs out.
bool Readable(int fd) {
  struct pollfd entry = {fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&entry, 1, kPatienceMs);
    if (ready < 0 && errno == EINTR) continue;
    // A hang-up or an error also makes poll return more than zero, so true means only that a read
    // will not block; the read that follows tells data from the end.
    return ready > 0;
  }
}

// Reads exactly count bytes from fd; false on its end or when the patience runs out.
bool ReadExactly(int fd, void* bytes, std::size_t count) {
  auto* next = static_cast<char*>(bytes);
  while (count > 0) {
    if (!Readable(fd)) return false;
    // A read may give fewer bytes than asked for, so next and count move on by what came: after 1
    // of the 4 bytes of an int, the next round asks for 3.
    const ssize_t n = read(fd, next, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    next += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

void WriteReport(int fd, int value) {
  // A pipe takes a write this small whole or not at all, so only an interrupted call needs
  // repeating and a reader never meets half a report.
  while (write(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

}  // namespace

TerminalJob::TerminalJob(const std::string& program, const std::vector<std::string>& args,
                         int stdinFd) {
  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal; it has to be
  // free for the session leader to claim.
  master_ = Fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master_.get() < 0 || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return;
  }
  char slaveName[128];
  if (ptsname_r(master_.get(), slaveName, sizeof slaveName) != 0) {
    ADD_FAILURE() << "ptsname_r: " << std::strerror(errno);
    return;
  }
  slave_ = Fd(open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave_.get() < 0) {
    ADD_FAILURE() << slaveName << ": " << std::strerror(errno);
    return;
  }
  // Read before the fork, so nothing the program does to the terminal can be in it.
  atStart_ = Settings();

  // The argument array is built before the fork because it allocates, which a forked child of a
  // threaded process must not do. argv points into storage, so storage must not change from here
  // to the exec.
  std::vector<std::string> storage = {program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& arg : storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  Pipe reports = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();

  leader_ = fork();
  if (leader_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (leader_ == 0) {
    // The session leader: only system calls from here on.
    if (setsid() < 0) _exit(126);
    const int terminal = open(slaveName, O_RDWR | O_CLOEXEC);
    // setsid left the leader without a controlling terminal; this claims the slave side as one,
    // which tcsetpgrp needs below.
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
    const pid_t job = fork();
    if (job < 0) _exit(126);
    if (job == 0) {
      // Both the program's process and the leader set the group, so it exists whichever of them
      // runs first: here before tcsetpgrp names it, in the leader before the pid is reported.
      setpgid(0, 0);
      // A process outside the foreground that sets it would be stopped by SIGTTOU.
      sigset_t ttou;
      sigemptyset(&ttou);
      sigaddset(&ttou, SIGTTOU);
      sigprocmask(SIG_BLOCK, &ttou, nullptr);
      if (tcsetpgrp(terminal, getpid()) != 0) _exit(126);
      // The copies dup2 makes do not carry close-on-exec, so 0, 1 and 2 outlive the exec although
      // terminal itself is closed by it.
      dup2(stdinFd >= 0 ? stdinFd : terminal, 0);
      dup2(out.write.get(), 1);
      dup2(err.write.get(), 2);
      ExecWithDefaultSignals(argv.data());
    }
    setpgid(job, job);
    // The first int on the pipe is the program's pid, and each later one is a wait status; the
    // constructor must take the pid before NextChange reads.
    WriteReport(reports.write.get(), job);
    // The leader outlives the program, so a write end left open here would keep readers from
    // seeing the end of the output when the program ends.
    close(out.write.get());
    close(err.write.get());
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED | WCONTINUED) < 0) {
        if (errno == EINTR) continue;
        _exit(126);
      }
      WriteReport(reports.write.get(), status);
      // The last status is written before the leader exits. Its exit also closes its descriptor of
      // the slave side, which Screen waits for.
      if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
    }
  }
  reports_ = std::move(reports.read);
  out_ = std::move(out.read);
  err_ = std::move(err.read);
  int job = -1;
  if (!ReadExactly(reports_.get(), &job, sizeof job)) {
    ADD_FAILURE() << "the session leader did not start the program";
    return;
  }
  pid_ = job;
}

TerminalJob::~TerminalJob() {
  // A pid_ still at -1 must not reach kill, where -1 means every process the test may signal. Once
  // ended_ is set the leader has reaped the program, and its number may belong to another process.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
  }
  if (leader_ > 0) {
    int status = 0;
    // The leader exits only after it has reaped the program, so this wait covers both.
    while (waitpid(leader_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool TerminalJob::WaitFor(std::string_view text) {
  for (;;) {
    // The search covers text read earlier before it waits for more, and a text split over two
    // reads is still found because screen_ keeps everything. With "Password: " on the screen,
    // waiting for "word" matches at 4 and moves seen_ to 8, so the same text must appear again to
    // satisfy a second wait.
    const std::size_t at = screen_.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    if (!Readable(master_.get())) break;
    char chunk[1024];
    const ssize_t n = read(master_.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    screen_.append(chunk, static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "the terminal never showed '" << Escaped(text) << "'; it shows '"
                << Escaped(screen_) << "'";
  return false;
}

// Adds to what WaitFor has already read, so the result starts with the program's first output.
const std::string& TerminalJob::Screen() {
  // What the program wrote may still be on its way to the master side; once no process holds
  // the slave side open, reading the master gives all of it and then fails with EIO.
  slave_.Reset();
  for (;;) {
    if (!Readable(master_.get())) {
      ADD_FAILURE() << "the terminal stays open after the program's end";
      break;
    }
    char chunk[1024];
    const ssize_t n = read(master_.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    screen_.append(chunk, static_cast<std::size_t>(n));
  }
  return screen_;
}

bool TerminalJob::WaitUntilAsleep() {
  const std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
  // Each round sleeps at least a millisecond, so the count of rounds stands for the patience in
  // milliseconds.
  for (int waited = 0; waited < kPatienceMs; ++waited) {
    // The state is the first field after the name, which ends with the last ')'.
    const Fd stat(open(statPath.c_str(), O_RDONLY | O_CLOEXEC));
    char text[512];
    const ssize_t n = stat.get() >= 0 ? read(stat.get(), text, sizeof text - 1) : -1;
    if (n <= 0) break;
    const std::string_view fields(text, static_cast<std::size_t>(n));
    // The name may itself hold a ')': in "42 (a) b) S 1" the last one is at 8 and the state at 10.
    // A stopped program shows 'T' and does not count as asleep.
    const std::size_t close = fields.rfind(')');
    if (close != std::string_view::npos && close + 2 < fields.size() && fields[close + 2] == 'S')
      return true;
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  ADD_FAILURE() << "the program does not come to wait";
  return false;
}

void TerminalJob::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    // The terminal treats these bytes as keys, so a control character such as Ctrl-C raises its
    // signal while the settings allow it.
    const ssize_t n = write(master_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "typing: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

struct termios TerminalJob::Settings() const {
  struct termios settings = {};
  if (tcgetattr(slave_.get(), &settings) != 0)
    ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
  return settings;
}

std::optional<int> TerminalJob::NextChange() {
  int status = 0;
  // Reports queue in the pipe, so a change that came before this call is not lost; each call takes
  // the oldest one.
  if (!ReadExactly(reports_.get(), &status, sizeof status)) {
    ADD_FAILURE() << "the program's state did not change";
    return std::nullopt;
  }
  if (WIFEXITED(status) || WIFSIGNALED(status)) ended_ = true;
  return status;
}

std::string TerminalJob::Output() {
  // Nothing reads this pipe while the program runs, so output beyond the pipe's capacity would
  // block the program before its end.
  return ReadAll(out_.get());
}

std::string TerminalJob::Errors() {
  return ReadAll(err_.get());
}

::testing::AssertionResult SameSettings(const struct termios& a, const struct termios& b) {
  // Only the flags and control characters are compared; other members of the struct do not count.
  if (a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
      a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0)
    return ::testing::AssertionSuccess();
  auto flags = [](const struct termios& t) {
    char text[128];
    std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o", t.c_iflag,
                  t.c_oflag, t.c_cflag, t.c_lflag);
    return std::string(text);
  };
  ::testing::AssertionResult differ = ::testing::AssertionFailure();
  differ << flags(a) << " against " << flags(b);
  // The unary plus turns each control character into an int, so that it prints as a number and not
  // as a raw byte.
  for (std::size_t i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i])
      differ << ", c_cc[" << i << "] " << +a.c_cc[i] << " against " << +b.c_cc[i];
  return differ;
}

int EndOf(TerminalJob& job) {
  const std::optional<int> change = job.NextChange();
  if (!change) return -1;
  if (WIFEXITED(*change)) return WEXITSTATUS(*change);
  // Exit statuses stop at 255, so the two ranges cannot meet: SIGKILL, signal 9, gives 1009.
  if (WIFSIGNALED(*change)) return 1000 + WTERMSIG(*change);
  ADD_FAILURE() << "the program changed state without ending: " << *change;
  return -1;
}

void ExpectSignalEndsPromptCleanly(TerminalJob& job, int signal, const std::string& typed,
                                   const struct termios& before) {
  job.Type(typed);
  ASSERT_TRUE(job.WaitUntilAsleep());
  kill(job.pid(), signal);
  // The end must be reported before the checks below: the settings are then final and both pipes
  // can be read to their end.
  const std::optional<int> end = job.NextChange();
  ASSERT_TRUE(end);
  EXPECT_TRUE(WIFSIGNALED(*end) && WTERMSIG(*end) == signal) << "wait status " << *end;
  EXPECT_FALSE(WCOREDUMP(*end));
  EXPECT_TRUE(SameSettings(job.Settings(), before));
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.Errors(), "");
}

}  // namespace pwscramble_e2e
