// Writing to handles and telling their kind, on POSIX systems.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace pwscramble {

// Wraps write and fstat. A write is repeated only when a signal interrupted it before any byte
// went out; it may take fewer bytes than count, and the rest is left to the caller.
WriteResult DosWrite(Handle handle, const void* bytes, std::size_t count) noexcept {
  for (;;) {
    const ssize_t n = write(handle, bytes, count);
    if (n >= 0) return {0, static_cast<std::size_t>(n)};
    if (errno != EINTR) return {static_cast<std::uint32_t>(errno), 0};
  }
}

HandleType DosQueryHType(Handle handle) noexcept {
  struct stat info;
  if (fstat(handle, &info) != 0) return HandleType::kUnknown;
  if (S_ISREG(info.st_mode)) return HandleType::kDiskFile;
  if (S_ISCHR(info.st_mode)) return HandleType::kCharDevice;
  // A socket counts as a pipe; a directory or block device ends as kUnknown, as a failed fstat
  // does.
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return HandleType::kPipe;
  return HandleType::kUnknown;
}

}  // namespace pwscramble
