// SPDX-License-Identifier: MIT
// Keeping the process's memory away from core files and from other processes.
#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

void ProtectSecrets() noexcept {
  // Both limits are 0, so that nothing the process starts can raise the soft one again.
  const struct rlimit noCore = {0, 0};
  PWSCRAMBLE_POSIX_CALL(setrlimit)(RLIMIT_CORE, &noCore);
  PWSCRAMBLE_POSIX_CALL(prctl)(PR_SET_DUMPABLE, 0UL, 0UL, 0UL, 0UL);
}

}  // namespace pwscramble
