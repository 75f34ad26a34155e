// The millisecond counter on POSIX systems.
#include <time.h>

#include "platform/platform.h"

namespace pwscramble {

// Milliseconds from the monotonic clock, which setting the wall clock does not move.
std::uint32_t DosQuerySysInfo(SysInfo what) noexcept {
  switch (what) {
    case SysInfo::QSV_MS_COUNT: {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
      // Keeps the low 32 bits, so the count wraps to 0 about every 49.7 days.
      return static_cast<std::uint32_t>(ms);
    }
  }
  return 0;
}

}  // namespace pwscramble
