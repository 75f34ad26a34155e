// SPDX-License-Identifier: MIT
// Reading files and standard input, and what a path or a handle is.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

OpenResult OpenFile(const char* path) noexcept {
  for (;;) {
    const int fd = PWSCRAMBLE_POSIX_CALL(open)(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) return {0, fd};
    if (errno != EINTR) return {static_cast<std::uint32_t>(errno), -1};
  }
}

ReadResult ReadHandle(Handle handle, void* bytes, std::size_t count) noexcept {
  for (;;) {
    const ssize_t n = PWSCRAMBLE_POSIX_CALL(read)(handle, bytes, count);
    if (n >= 0) return {0, static_cast<std::size_t>(n)};
    if (errno != EINTR) return {static_cast<std::uint32_t>(errno), 0};
  }
}

namespace {

PathStatus StatusOf(const struct stat& info) noexcept {
  return {0,
          true,
          S_ISREG(info.st_mode),
          static_cast<std::uint32_t>(info.st_mode & 07777),
          info.st_uid,
          info.st_gid};
}

}  // namespace

PathStatus StatusOfPath(const char* path) noexcept {
  struct stat info;
  if (PWSCRAMBLE_POSIX_CALL(lstat)(path, &info) != 0)
    return {errno == ENOENT ? 0 : static_cast<std::uint32_t>(errno), false, false, 0, 0, 0};
  return StatusOf(info);
}

PathStatus StatusOfHandle(Handle handle) noexcept {
  struct stat info;
  if (PWSCRAMBLE_POSIX_CALL(fstat)(handle, &info) != 0)
    return {static_cast<std::uint32_t>(errno), false, false, 0, 0, 0};
  return StatusOf(info);
}

std::uint32_t CloseHandle(Handle handle) noexcept {
  // Retrying close after EINTR may close a handle that another open has reused meanwhile.
  return PWSCRAMBLE_POSIX_CALL(close)(handle) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

}  // namespace pwscramble
