// SPDX-License-Identifier: MIT
// Handing the process over to another program: the pipes and handles it inherits, its
// environment, and the exec itself.
#include <errno.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

extern char** environ;

namespace pwscramble {

namespace {

// The core size limit the process was started with, which the program that replaces it gets
// back; unknown when ProtectSecretsUntilReplaced could not read it.
constinit struct rlimit startCoreLimit = {};
constinit bool startCoreLimitKnown = false;

// How many times PlaceHandle tries dup2 before it reports the failure.
constexpr int kPlaceTries = 8;

}  // namespace

void ProtectSecretsUntilReplaced() noexcept {
  if (PWSCRAMBLE_POSIX_CALL(getrlimit)(RLIMIT_CORE, &startCoreLimit) == 0) {
    startCoreLimitKnown = true;
    // The soft limit alone, which the process may raise again before the exec.
    const struct rlimit noCore = {0, startCoreLimit.rlim_max};
    PWSCRAMBLE_POSIX_CALL(setrlimit)(RLIMIT_CORE, &noCore);
  }
  PWSCRAMBLE_POSIX_CALL(prctl)(PR_SET_DUMPABLE, 0UL, 0UL, 0UL, 0UL);
}

PipeResult OpenPipe() noexcept {
  int ends[2];
  if (PWSCRAMBLE_POSIX_CALL(pipe2)(ends, O_CLOEXEC) != 0)
    return {static_cast<std::uint32_t>(errno), -1, -1};
  return {0, ends[0], ends[1]};
}

std::uint32_t PlaceHandle(Handle from, Handle to) noexcept {
  if (from == to) {
    // dup2 onto itself keeps the close-on-exec flag, which must go.
    const int flags = PWSCRAMBLE_POSIX_CALL(fcntl)(from, F_GETFD);
    if (flags < 0 || PWSCRAMBLE_POSIX_CALL(fcntl)(from, F_SETFD, flags & ~FD_CLOEXEC) != 0)
      return static_cast<std::uint32_t>(errno);
    return 0;
  }
  // EBUSY is a race with an open of to in another thread, which a retry wins; one that keeps
  // coming is a fault to report, not to wait out.
  for (int tries = 1;; ++tries) {
    if (PWSCRAMBLE_POSIX_CALL(dup2)(from, to) >= 0) break;
    if ((errno != EINTR && errno != EBUSY) || tries == kPlaceTries)
      return static_cast<std::uint32_t>(errno);
  }
  PWSCRAMBLE_POSIX_CALL(close)(from);
  return 0;
}

char* const* ProcessEnvironment() noexcept {
  return environ;
}

std::uint32_t ReplaceProcess(const char* program, char* const* arguments,
                             char* const* environment) noexcept {
  if (startCoreLimitKnown) PWSCRAMBLE_POSIX_CALL(setrlimit)(RLIMIT_CORE, &startCoreLimit);
  PWSCRAMBLE_POSIX_CALL(execvpe)(program, arguments, environment);
  const int error = errno;
  // Still this process, with its secrets: no core file again.
  if (startCoreLimitKnown) {
    const struct rlimit noCore = {0, startCoreLimit.rlim_max};
    PWSCRAMBLE_POSIX_CALL(setrlimit)(RLIMIT_CORE, &noCore);
  }
  return static_cast<std::uint32_t>(error);
}

}  // namespace pwscramble
