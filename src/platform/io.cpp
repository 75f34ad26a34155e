// SPDX-License-Identifier: MIT
// Writing to handles and telling their kind.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

WriteResult WriteHandle(Handle handle, const void* bytes, std::size_t count) noexcept {
  for (;;) {
    const ssize_t n = PWSCRAMBLE_POSIX_CALL(write)(handle, bytes, count);
    // A short count, even 0, returns without an error; WriteAll continues after it and turns 0
    // into kNoProgress.
    if (n >= 0) return {0, static_cast<std::size_t>(n)};
    // EINTR means no byte was taken yet, so repeating the same call writes nothing twice.
    if (errno != EINTR) return {static_cast<std::uint32_t>(errno), 0};
  }
}

HandleKind HandleKindOf(Handle handle) noexcept {
  struct stat info;
  if (PWSCRAMBLE_POSIX_CALL(fstat)(handle, &info) != 0) return HandleKind::kUnknown;
  if (S_ISREG(info.st_mode)) return HandleKind::kDiskFile;
  if (S_ISCHR(info.st_mode)) return HandleKind::kCharDevice;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return HandleKind::kPipe;
  return HandleKind::kUnknown;
}

bool IsTerminal(Handle handle) noexcept {
  // isatty gives 0 for a handle that is not open too, so OpenWriter then buffers instead of
  // flushing each line.
  return PWSCRAMBLE_POSIX_CALL(isatty)(handle) == 1;
}

}  // namespace pwscramble
