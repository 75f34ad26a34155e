// SPDX-License-Identifier: MIT
// A file written whole or not at all: made without a name in the folder of the file it replaces,
// and put in that file's place only once it is complete and on the disk.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

namespace {

std::uint32_t LastError() noexcept {
  return static_cast<std::uint32_t>(errno);
}

// Writes the folder of path, "." for a name without a slash, into folder; false when it does not
// fit.
bool FolderOf(const char* path, char* folder, std::size_t capacity) noexcept {
  const char* const slash = strrchr(path, '/');
  if (slash == nullptr) {
    folder[0] = '.';
    folder[1] = '\0';
    return true;
  }
  const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (length + 1 > capacity) return false;
  memcpy(folder, path, length);
  folder[length] = '\0';
  return true;
}

// Writes path's folder and ".NAME.XXXXXX", the pattern of a hidden name beside it, into pattern.
bool TemporaryPattern(const char* path, char* pattern, std::size_t capacity) noexcept {
  const char* const slash = strrchr(path, '/');
  const std::size_t folder = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
  const int written =
      snprintf(pattern, capacity, "%.*s.%s.XXXXXX", static_cast<int>(folder), path, path + folder);
  return written > 0 && static_cast<std::size_t>(written) < capacity;
}

// Gives the unnamed file of file a name beside path: linkat of the descriptor itself needs a
// privilege, the one of its /proc/self/fd entry does not.
std::uint32_t NameUnnamed(PendingFile& file, const char* path) noexcept {
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", file.handle);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // mkostemp picks a free name and makes it; the name is then freed for linkat to take.
    if (!TemporaryPattern(path, file.temporary, sizeof file.temporary)) return ENAMETOOLONG;
    const int reserved = PWSCRAMBLE_POSIX_CALL(mkostemp)(file.temporary, O_CLOEXEC);
    if (reserved < 0) return LastError();
    PWSCRAMBLE_POSIX_CALL(close)(reserved);
    PWSCRAMBLE_POSIX_CALL(unlink)(file.temporary);
    if (PWSCRAMBLE_POSIX_CALL(linkat)(file.handle, "", AT_FDCWD, file.temporary, AT_EMPTY_PATH) ==
            0 ||
        PWSCRAMBLE_POSIX_CALL(linkat)(AT_FDCWD, link, AT_FDCWD, file.temporary,
                                      AT_SYMLINK_FOLLOW) == 0) {
      file.named = true;
      return 0;
    }
    if (errno != EEXIST) return LastError();
  }
  return EEXIST;
}

}  // namespace

PathStatus StatusOfPath(const char* path) noexcept {
  struct stat info;
  if (PWSCRAMBLE_POSIX_CALL(lstat)(path, &info) != 0)
    return {errno == ENOENT ? 0 : LastError(), false, false, 0};
  return {0, true, S_ISREG(info.st_mode), static_cast<std::uint32_t>(info.st_mode & 07777)};
}

std::uint32_t CreatePendingFile(PendingFile& file, const char* path,
                                std::uint32_t permissions) noexcept {
  file.handle = -1;
  file.named = false;
  file.temporary[0] = '\0';
  char folder[sizeof file.temporary];
  if (!FolderOf(path, folder, sizeof folder)) return ENAMETOOLONG;
  const auto mode = static_cast<mode_t>(permissions);
  file.handle = PWSCRAMBLE_POSIX_CALL(open)(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (file.handle < 0) {
    // A file system without unnamed files: a hidden name beside path, removed on failure.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return LastError();
    if (!TemporaryPattern(path, file.temporary, sizeof file.temporary)) return ENAMETOOLONG;
    file.handle = PWSCRAMBLE_POSIX_CALL(mkostemp)(file.temporary, O_CLOEXEC);
    if (file.handle < 0) return LastError();
    file.named = true;
  }
  // The mode asked for, whatever the umask took away.
  if (PWSCRAMBLE_POSIX_CALL(fchmod)(file.handle, mode) != 0) {
    const std::uint32_t error = LastError();
    DiscardPendingFile(file);
    return error;
  }
  return 0;
}

std::uint32_t PublishPendingFile(PendingFile& file, const char* path) noexcept {
  std::uint32_t error = 0;
  if (PWSCRAMBLE_POSIX_CALL(fsync)(file.handle) != 0) error = LastError();
  if (error == 0 && !file.named) error = NameUnnamed(file, path);
  if (error == 0 && PWSCRAMBLE_POSIX_CALL(rename)(file.temporary, path) != 0) error = LastError();
  if (error != 0) {
    DiscardPendingFile(file);
    return error;
  }
  file.named = false;
  PWSCRAMBLE_POSIX_CALL(close)(file.handle);
  file.handle = -1;
  // The new name on the disk too.
  char folder[sizeof file.temporary];
  if (FolderOf(path, folder, sizeof folder)) {
    const int handle = PWSCRAMBLE_POSIX_CALL(open)(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
      PWSCRAMBLE_POSIX_CALL(fsync)(handle);
      PWSCRAMBLE_POSIX_CALL(close)(handle);
    }
  }
  return 0;
}

void DiscardPendingFile(PendingFile& file) noexcept {
  if (file.named) PWSCRAMBLE_POSIX_CALL(unlink)(file.temporary);
  file.named = false;
  if (file.handle >= 0) PWSCRAMBLE_POSIX_CALL(close)(file.handle);
  file.handle = -1;
}

}  // namespace pwscramble
