#include "scripted_io.h"

#include <errno.h>
#include <sys/stat.h>

#include "posix_mock.h"

namespace scripted {

IoScript Script;

namespace {

ssize_t ScriptedWrite(int handle, const void* bytes, size_t count) {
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

}  // namespace

void Follow() {
  posix_mock::write = ScriptedWrite;
  posix_mock::fstat = ScriptedFstat;
}

}  // namespace scripted
