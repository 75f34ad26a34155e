// SPDX-License-Identifier: MIT
// pwscramble-encode over the platform layer whose system calls tests may script, with the fault
// of the file system that PWSCRAMBLE_TEST_FILE_SYSTEM names set before main runs:
// "no-unnamed-files", where open refuses O_TMPFILE as a file system without unnamed files does,
// or "folder-sync-fails", where the fsync of a folder fails with EIO.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_mock.h"

namespace {

int SyncFailingOnFolders(int fd) {
  struct stat info = {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

// Before main, which sets up the process and then makes the output file.
[[gnu::constructor]] void ChooseFault() {
  const char* const fault = getenv("PWSCRAMBLE_TEST_FILE_SYSTEM");
  if (fault == nullptr) return;
  if (strcmp(fault, "no-unnamed-files") == 0)
    posix_mock::open = posix_mock::OpenWithoutUnnamedFiles;
  if (strcmp(fault, "folder-sync-fails") == 0) posix_mock::fsync = SyncFailingOnFolders;
}

}  // namespace
