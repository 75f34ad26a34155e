// SPDX-License-Identifier: MIT
// The system's random source.
#include <errno.h>
#include <sys/random.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

std::uint32_t RandomBytes(void* bytes, std::size_t count) noexcept {
  auto* next = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t got = PWSCRAMBLE_POSIX_CALL(getrandom)(next, count, 0U);
    if (got < 0) {
      // Interrupted while the source was not yet ready: ask again.
      if (errno == EINTR) continue;
      return static_cast<std::uint32_t>(errno);
    }
    // Large requests may be served in parts.
    next += got;
    count -= static_cast<std::size_t>(got);
  }
  return 0;
}

}  // namespace pwscramble
