// SPDX-License-Identifier: MIT
// The password prompt on the process's terminal, over libbsd's readpassphrase.
#include <bsd/readpassphrase.h>
#include <errno.h>
#include <signal.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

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

  // RPP_REQUIRE_TTY: the password never comes from standard input, which may be a file.
  const char* const line = PWSCRAMBLE_POSIX_CALL(readpassphrase)(prompt, bytes, capacity + 1,
                                                                 RPP_ECHO_OFF | RPP_REQUIRE_TTY);
  const int error = errno;
  PWSCRAMBLE_POSIX_CALL(sigaction)(SIGPIPE, &saved, nullptr);

  if (line == nullptr) {
    bytes[0] = '\0';
    return {static_cast<std::uint32_t>(error), error == ENOTTY, 0};
  }
  return {0, false, strlen(bytes)};
}

}  // namespace pwscramble
