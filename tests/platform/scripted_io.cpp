// SPDX-License-Identifier: MIT
#include "scripted_io.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include "posix_mock.h"

namespace scripted {

// Plays a handle from the settings in Script, which the three replacements read at call time, so a
// test may change it after Follow. Each write is recorded in Script.calls, whose size is also the
// index of the next write; leftover records would shift the script.
IoScript Script;

namespace {

ssize_t ScriptedWrite(int handle, const void* bytes, size_t count) {
  const std::vector<std::size_t>& interrupted = Script.interruptedCalls;
  // Checked before failAtCall, so an index named by both is interrupted. The interrupted call is
  // recorded too, and a retry gets the next index.
  if (std::find(interrupted.begin(), interrupted.end(), Script.calls.size()) != interrupted.end()) {
    Script.calls.push_back({handle, std::string(static_cast<const char*>(bytes), count), 0});
    errno = EINTR;
    return -1;
  }
  // Failure lasts: with failAtCall 2, calls 0 and 1 go through, and call 2 and later ones fail.
  const bool fails =
      Script.failAtCall >= 0 && Script.calls.size() >= static_cast<std::size_t>(Script.failAtCall);
  std::size_t taken = 0;
  if (!fails) taken = count < Script.mostPerCall ? count : Script.mostPerCall;
  Script.calls.push_back({handle, std::string(static_cast<const char*>(bytes), count), taken});
  if (fails) {
    errno = static_cast<int>(Script.failError);
    return -1;
  }
  return static_cast<ssize_t>(taken);
}

int ScriptedFstat(int, struct stat* info) {
  *info = {};
  switch (Script.handleType) {
    case pwscramble::HandleKind::kDiskFile:
      info->st_mode = S_IFREG;
      return 0;
    case pwscramble::HandleKind::kCharDevice:
      info->st_mode = S_IFCHR;
      return 0;
    case pwscramble::HandleKind::kPipe:
      info->st_mode = S_IFIFO;
      return 0;
    case pwscramble::HandleKind::kUnknown:
      break;
  }
  errno = EBADF;
  return -1;
}

int ScriptedIsatty(int) {
  if (Script.terminal) return 1;
  errno = ENOTTY;
  return 0;
}

}  // namespace

void Follow() {
  posix_mock::write = ScriptedWrite;
  posix_mock::fstat = ScriptedFstat;
  posix_mock::isatty = ScriptedIsatty;
}

}  // namespace scripted
