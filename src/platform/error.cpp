// SPDX-License-Identifier: MIT
// The system's descriptions of its error codes.
#include <string.h>

#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

const char* ErrorText(std::uint32_t error) noexcept {
  // The programs have one thread, so strerror's shared buffer for unknown codes is safe here.
  const char* text = PWSCRAMBLE_POSIX_CALL(strerror)(static_cast<int>(error));
  return text != nullptr ? text : "Unknown error";
}

}  // namespace pwscramble
