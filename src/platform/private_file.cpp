// SPDX-License-Identifier: MIT
// A file in memory for a password that a program takes only as a path: made by memfd_create, so
// that no disk ever holds it, sealed once written, and gone with the last handle on it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

namespace {

// Below it are the standard handles, which a process started with one of them closed would
// otherwise hand over as the file.
constexpr int kFirstFreeHandle = 3;

std::uint32_t LastError() noexcept {
  return static_cast<std::uint32_t>(errno);
}

// 0 when path opens the very file of handle, else the system's error code: /proc may be missing
// or lie elsewhere, and a path that names nothing is better found here than by its reader.
std::uint32_t CheckPath(const char* path, Handle handle) noexcept {
  const int opened = PWSCRAMBLE_POSIX_CALL(open)(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (opened < 0) return LastError();
  struct stat byPath;
  struct stat byHandle;
  std::uint32_t error = 0;
  if (PWSCRAMBLE_POSIX_CALL(fstat)(opened, &byPath) != 0 ||
      PWSCRAMBLE_POSIX_CALL(fstat)(handle, &byHandle) != 0)
    error = LastError();
  else if (byPath.st_dev != byHandle.st_dev || byPath.st_ino != byHandle.st_ino)
    error = ENOENT;
  PWSCRAMBLE_POSIX_CALL(close)(opened);
  return error;
}

}  // namespace

PrivateFileResult MakePrivateFile() noexcept {
  PrivateFileResult file = {0, -1, {}};
  int handle =
      PWSCRAMBLE_POSIX_CALL(memfd_create)("pwscramble-password", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (handle < 0) return {LastError(), -1, {}};
  if (handle < kFirstFreeHandle) {
    const int moved = PWSCRAMBLE_POSIX_CALL(fcntl)(handle, F_DUPFD_CLOEXEC, kFirstFreeHandle);
    const std::uint32_t error = LastError();
    PWSCRAMBLE_POSIX_CALL(close)(handle);
    if (moved < 0) return {error, -1, {}};
    handle = moved;
  }
  // Some kernels make memfd files 0777; only the owner may read this one.
  std::uint32_t error = 0;
  if (PWSCRAMBLE_POSIX_CALL(fchmod)(handle, S_IRUSR | S_IWUSR) != 0) error = LastError();
  if (error == 0) {
    // The path of the process's own handle, which a program that replaces the process keeps:
    // it opens for that program's children too, whether they inherited the handle or not.
    snprintf(file.path, sizeof file.path, "/proc/%ld/fd/%d",
             static_cast<long>(PWSCRAMBLE_POSIX_CALL(getpid)()), handle);
    error = CheckPath(file.path, handle);
  }
  if (error != 0) {
    PWSCRAMBLE_POSIX_CALL(close)(handle);
    return {error, -1, {}};
  }
  file.handle = handle;
  return file;
}

std::uint32_t SealPrivateFile(Handle handle) noexcept {
  // A reader of the inherited handle itself starts at the first byte, as one of the path does.
  if (PWSCRAMBLE_POSIX_CALL(lseek)(handle, 0, SEEK_SET) != 0) return LastError();
  if (PWSCRAMBLE_POSIX_CALL(fcntl)(handle, F_ADD_SEALS,
                                   F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return LastError();
  return 0;
}

}  // namespace pwscramble
