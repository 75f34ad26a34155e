// Reading files and standard input on POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

namespace pwscramble {

OpenResult DosOpen(const char* path) noexcept {
  for (;;) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) return {0, fd};
    if (errno != EINTR) return {static_cast<std::uint32_t>(errno), -1};
  }
}

ReadResult DosRead(Handle handle, void* bytes, std::size_t count) noexcept {
  for (;;) {
    const ssize_t n = read(handle, bytes, count);
    if (n >= 0) return {0, static_cast<std::size_t>(n)};
    if (errno != EINTR) return {static_cast<std::uint32_t>(errno), 0};
  }
}

std::uint32_t DosClose(Handle handle) noexcept {
  // Retrying close after EINTR may close a handle that another open has reused meanwhile.
  return close(handle) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

}  // namespace pwscramble
