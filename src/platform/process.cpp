// SPDX-License-Identifier: MIT
// Process start and end.
#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

CommandLineArea StartProcess(int argc, char** argv, WriteSignals signals) noexcept {
  // Writes to a closed pipe or past a file-size limit then fail with EPIPE or EFBIG, so that the
  // output can report them, instead of killing the process silently.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&ignore.sa_mask);
  if (signals == WriteSignals::kIgnored)
    PWSCRAMBLE_POSIX_CALL(sigaction)(SIGPIPE, &ignore, nullptr);
  if (signals != WriteSignals::kInherited)
    PWSCRAMBLE_POSIX_CALL(sigaction)(SIGXFSZ, &ignore, nullptr);

  CommandLineArea area;
  area.programName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  area.arguments = argc > 1 ? argv + 1 : argv + argc;
  area.argumentCount = argc > 1 ? argc - 1 : 0;
  return area;
}

void ExitProcess(int status) noexcept {
  PWSCRAMBLE_POSIX_CALL(_exit)(status);
  __builtin_unreachable();  // a scripted _exit in the tests does return
}

}  // namespace pwscramble
