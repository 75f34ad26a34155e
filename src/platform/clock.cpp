// SPDX-License-Identifier: MIT
// The millisecond counter.
#include <time.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

std::uint32_t MillisecondCount() noexcept {
  struct timespec now = {};
  PWSCRAMBLE_POSIX_CALL(clock_gettime)(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // The cast keeps the low 32 bits, so the count goes from 4294967295 back to 0 about every 49.7
  // days; unsigned subtraction still spans one wrap.
  return static_cast<std::uint32_t>(ms);
}

}  // namespace pwscramble
