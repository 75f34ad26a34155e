// Process start and end on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"

namespace pwscramble {

CommandLineArea DosStartProcess(int argc, char** argv) noexcept {
  // Writes to a closed pipe or past a file-size limit must fail with EPIPE or EFBIG, so that the
  // output channel can report them, instead of killing the process silently.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  CommandLineArea area;
  area.programName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  area.arguments = argc > 1 ? argv + 1 : argv + argc;
  area.argumentCount = argc > 1 ? argc - 1 : 0;
  return area;
}

void DosExit(int status) noexcept {
  _exit(status);
}

}  // namespace pwscramble
