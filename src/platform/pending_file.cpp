// SPDX-License-Identifier: MIT
// A file written whole or not at all: made without a name in the folder of the file it replaces,
// and put in that file's place only once it is complete and on the disk.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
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

// The signals that a person, a shell or a closed pipe ends a process with, which a hidden file
// must not outlive.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

// The hidden name that OnEndingSignal removes, while hiddenNamed is set; prepared before the
// signals are let through, since the handler may only unlink.
char hiddenName[sizeof PendingFile::temporary];
volatile sig_atomic_t hiddenNamed = 0;

void OnEndingSignal(int signal) {
  if (hiddenNamed != 0) PWSCRAMBLE_POSIX_CALL(unlink)(hiddenName);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&standard.sa_mask);
  PWSCRAMBLE_POSIX_CALL(sigaction)(signal, &standard, nullptr);
  // Blocked while the handler runs, the signal arrives again at its default action on return.
  PWSCRAMBLE_POSIX_CALL(raise)(signal);
}

// Holds back the ending signals, so that a hidden name and hiddenNamed change together; the mask
// before goes to saved.
void HoldEndingSignals(sigset_t& saved) noexcept {
  sigset_t held;
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&held);
  for (const int signal : kEndingSignals)
    PWSCRAMBLE_POSIX_CALL(sigaddset)(&held, signal);
  PWSCRAMBLE_POSIX_CALL(sigprocmask)(SIG_BLOCK, &held, &saved);
}

void ReleaseEndingSignals(const sigset_t& saved) noexcept {
  PWSCRAMBLE_POSIX_CALL(sigprocmask)(SIG_SETMASK, &saved, nullptr);
}

// Sets OnEndingSignal for each ending signal that is not ignored: a caller that ignores one
// (nohup, a SIGPIPE ignored) keeps it ignored.
void CatchEndingSignals() noexcept {
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&action.sa_mask);
  for (const int signal : kEndingSignals) {
    struct sigaction current = {};
    if (PWSCRAMBLE_POSIX_CALL(sigaction)(signal, nullptr, &current) != 0 ||
        current.sa_handler == SIG_IGN)
      continue;
    PWSCRAMBLE_POSIX_CALL(sigaction)(signal, &action, nullptr);
  }
}

// Whether a file of owner in folder may give the new file its owner and group: not in a folder
// that others may write, unless the file is the process user's own or the folder owner's.
bool MayKeepOwner(const char* folder, std::uint32_t owner) noexcept {
  struct stat info;
  if (PWSCRAMBLE_POSIX_CALL(stat)(folder, &info) != 0) return false;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return owner == info.st_uid || owner == PWSCRAMBLE_POSIX_CALL(geteuid)();
}

// Gives the file of handle the owner and group of the file it replaces, or the group alone, as
// far as the process may; a file left the process user's own is no less private, so a refusal
// is no failure.
void KeepOwner(Handle handle, const char* folder, const PathStatus& replaced) noexcept {
  if (!replaced.exists || !MayKeepOwner(folder, replaced.owner)) return;
  if (PWSCRAMBLE_POSIX_CALL(fchown)(handle, replaced.owner, replaced.group) == 0) return;
  const bool groupKept =
      PWSCRAMBLE_POSIX_CALL(fchown)(handle, static_cast<uid_t>(-1), replaced.group) == 0;
  static_cast<void>(groupKept);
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

std::uint32_t CreatePendingFile(PendingFile& file, const char* path, std::uint32_t permissions,
                                const PathStatus& replaced) noexcept {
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
    sigset_t saved;
    HoldEndingSignals(saved);
    CatchEndingSignals();
    file.handle = PWSCRAMBLE_POSIX_CALL(mkostemp)(file.temporary, O_CLOEXEC);
    const std::uint32_t error = file.handle < 0 ? LastError() : 0;
    if (error == 0) {
      memcpy(hiddenName, file.temporary, sizeof hiddenName);
      hiddenNamed = 1;
      file.named = true;
    }
    ReleaseEndingSignals(saved);
    if (error != 0) return error;
  }
  KeepOwner(file.handle, folder, replaced);
  // The mode asked for, whatever the umask took away; after the owner, whose change may clear
  // bits.
  if (PWSCRAMBLE_POSIX_CALL(fchmod)(file.handle, mode) != 0) {
    const std::uint32_t error = LastError();
    DiscardPendingFile(file);
    return error;
  }
  return 0;
}

PublishResult PublishPendingFile(PendingFile& file, const char* path) noexcept {
  std::uint32_t error = 0;
  if (PWSCRAMBLE_POSIX_CALL(fsync)(file.handle) != 0) error = LastError();
  // A hidden name made here, or the fallback's, is in path's place or removed before a signal
  // can end the process.
  sigset_t saved;
  HoldEndingSignals(saved);
  if (error == 0 && !file.named) error = NameUnnamed(file, path);
  if (error == 0 && PWSCRAMBLE_POSIX_CALL(rename)(file.temporary, path) != 0) error = LastError();
  if (error != 0) {
    DiscardPendingFile(file);
    ReleaseEndingSignals(saved);
    return {error, false};
  }
  file.named = false;
  hiddenNamed = 0;
  ReleaseEndingSignals(saved);
  PWSCRAMBLE_POSIX_CALL(close)(file.handle);
  file.handle = -1;
  // The new name on the disk too.
  char folder[sizeof file.temporary];
  if (!FolderOf(path, folder, sizeof folder)) return {ENAMETOOLONG, true};
  const int handle = PWSCRAMBLE_POSIX_CALL(open)(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return {LastError(), true};
  if (PWSCRAMBLE_POSIX_CALL(fsync)(handle) != 0) error = LastError();
  PWSCRAMBLE_POSIX_CALL(close)(handle);
  return {error, true};
}

void DiscardPendingFile(PendingFile& file) noexcept {
  sigset_t saved;
  HoldEndingSignals(saved);
  if (file.named) PWSCRAMBLE_POSIX_CALL(unlink)(file.temporary);
  file.named = false;
  hiddenNamed = 0;
  ReleaseEndingSignals(saved);
  if (file.handle >= 0) PWSCRAMBLE_POSIX_CALL(close)(file.handle);
  file.handle = -1;
}

}  // namespace pwscramble
