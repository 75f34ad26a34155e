// SPDX-License-Identifier: MIT
// A program run as a shell runs a job on a terminal: a new pseudo-terminal is the controlling
// terminal of a new session, and the program runs in a process group of its own in the
// foreground, so that job-control signals stop it. Its parent, the session leader, stands in for
// the shell and reports each change of the program's state. The test holds the terminal's
// master side (what a terminal emulator holds) and a descriptor of the slave side, whose
// settings it reads.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_TERMINAL_H
#define PWSCRAMBLE_TESTS_SUPPORT_TERMINAL_H

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace pwscramble_e2e {

class TerminalJob {
 public:
  // Starts program with args; standard input is the terminal when stdinFd is -1, standard
  // output and standard error are pipes of the test. Every signal starts at its default action.
  TerminalJob(const std::string& program, const std::vector<std::string>& args, int stdinFd = -1);
  // Ends the program, if it still runs, with SIGKILL.
  ~TerminalJob();
  TerminalJob(const TerminalJob&) = delete;
  TerminalJob& operator=(const TerminalJob&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until the program has written text to the terminal after what earlier waits found;
  // false (with a test failure) when it does not come.
  bool WaitFor(std::string_view text);
  // After the program has ended: everything it wrote to the terminal. This closes the test's
  // descriptor of the slave side, so the settings must be read before.
  const std::string& Screen();
  // Waits until the program sleeps, in the read of a prompt once the prompt has shown: a signal
  // caught between the prompt and the read would only act after the next line is typed. False
  // (with a test failure) when it does not come to sleep.
  bool WaitUntilAsleep();
  // Types bytes on the terminal's keyboard.
  void Type(std::string_view bytes);
  // The terminal's settings now, and before the program started.
  struct termios Settings() const;
  const struct termios& SettingsAtStart() const { return atStart_; }

  // The program's next change of state, a wait status as waitpid gives it with WUNTRACED and
  // WCONTINUED; nullopt (with a test failure) when none comes.
  std::optional<int> NextChange();
  // After the program has ended: everything it wrote to standard output and standard error.
  std::string Output();
  std::string Errors();

 private:
  Fd master_;
  Fd slave_;
  Fd reports_;
  Fd out_;
  Fd err_;
  pid_t leader_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  struct termios atStart_ = {};
  std::string screen_;
  std::size_t seen_ = 0;
};

// The job's end as a status: the exit status, or 1000 plus the signal that ended it; -1 (with a
// test failure) when it changed state without ending.
int EndOf(TerminalJob& job);

// Whether two sets of terminal settings are the same in every flag and control character; the
// failure names what differs.
::testing::AssertionResult SameSettings(const struct termios& a, const struct termios& b);

// Types typed at job's prompt, sends signal once the job waits for more, and checks that the signal
// ended it, with no core file, nothing written and the terminal's settings as before.
void ExpectSignalEndsPromptCleanly(TerminalJob& job, int signal, const std::string& typed,
                                   const struct termios& before);

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_SUPPORT_TERMINAL_H
