// SPDX-License-Identifier: MIT
// The password prompt on the process's terminal, over libbsd's readpassphrase.
#include <bsd/readpassphrase.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>

#include <cstddef>
#include <iterator>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

namespace {

// readpassphrase puts the terminal's settings back before the signals it catches end the
// process, but not before a fault's: the settings from before the prompt, on a descriptor of the
// terminal that the handler can use, while a prompt waits (-1 otherwise).
constinit volatile sig_atomic_t promptTerminal = -1;
constinit struct termios settingsBefore = {};

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS};

// Puts the terminal's settings back, then ends the process by the signal's default action, a
// core file being as the process's limit says. The signal is blocked while this runs, so it
// arrives again once the handler returns, as does a fault when its instruction runs again.
void RestoreTerminalAndEnd(int signal) {
  if (promptTerminal >= 0)
    PWSCRAMBLE_POSIX_CALL(tcsetattr)(promptTerminal, TCSANOW, &settingsBefore);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&standard.sa_mask);
  PWSCRAMBLE_POSIX_CALL(sigaction)(signal, &standard, nullptr);
  PWSCRAMBLE_POSIX_CALL(raise)(signal);
}

// While it lives, a fault puts the terminal's settings from before back before it ends the
// process.
class FaultsRestoreTerminal {
 public:
  FaultsRestoreTerminal() noexcept {
    const int terminal = PWSCRAMBLE_POSIX_CALL(open)("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0) return;  // readpassphrase then finds no terminal either
    if (PWSCRAMBLE_POSIX_CALL(tcgetattr)(terminal, &settingsBefore) != 0) {
      PWSCRAMBLE_POSIX_CALL(close)(terminal);
      return;
    }
    promptTerminal = terminal;
    struct sigaction action = {};
    action.sa_handler = RestoreTerminalAndEnd;
    // SA_ONSTACK: on the alternate stack when the program has one, so that a stack overflow
    // restores too.
    action.sa_flags = SA_ONSTACK;
    PWSCRAMBLE_POSIX_CALL(sigemptyset)(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kFaultSignals); ++i)
      PWSCRAMBLE_POSIX_CALL(sigaction)(kFaultSignals[i], &action, &saved_[i]);
  }
  ~FaultsRestoreTerminal() {
    if (promptTerminal < 0) return;
    for (std::size_t i = 0; i < std::size(kFaultSignals); ++i)
      PWSCRAMBLE_POSIX_CALL(sigaction)(kFaultSignals[i], &saved_[i], nullptr);
    const int terminal = promptTerminal;
    promptTerminal = -1;
    PWSCRAMBLE_POSIX_CALL(close)(terminal);
  }
  FaultsRestoreTerminal(const FaultsRestoreTerminal&) = delete;
  FaultsRestoreTerminal& operator=(const FaultsRestoreTerminal&) = delete;

 private:
  struct sigaction saved_[std::size(kFaultSignals)] = {};
};

}  // namespace

PasswordResult ReadPassword(const char* prompt, char* bytes, std::size_t capacity) noexcept {
  // readpassphrase sends a signal that interrupted it to the process again under the disposition
  // it found. SIGPIPE may be ignored (by StartProcess, or by the caller), so that writes report a
  // closed pipe; while the prompt waits, SIGPIPE must end the process as the other signals do, so
  // its default is put back.
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&byDefault.sa_mask);
  struct sigaction saved = {};
  PWSCRAMBLE_POSIX_CALL(sigaction)(SIGPIPE, &byDefault, &saved);

  const char* line = nullptr;
  int error = 0;
  {
    const FaultsRestoreTerminal restoring;
    // RPP_REQUIRE_TTY: the password never comes from standard input, which may be a file.
    line = PWSCRAMBLE_POSIX_CALL(readpassphrase)(prompt, bytes, capacity + 1,
                                                 RPP_ECHO_OFF | RPP_REQUIRE_TTY);
    error = errno;
  }
  PWSCRAMBLE_POSIX_CALL(sigaction)(SIGPIPE, &saved, nullptr);

  if (line == nullptr) {
    bytes[0] = '\0';
    return {static_cast<std::uint32_t>(error), error == ENOTTY, 0};
  }
  return {0, false, strlen(bytes)};
}

}  // namespace pwscramble
