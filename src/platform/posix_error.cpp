// The system's descriptions of its error codes, on POSIX systems.
#include <string.h>

#include "platform/platform.h"

namespace pwscramble {

const char* DosErrorText(std::uint32_t error) noexcept {
  // The program has one thread, so strerror's shared buffer for unknown codes is safe here.
  const char* text = strerror(static_cast<int>(error));
  return text != nullptr ? text : "Unknown error";
}

}  // namespace pwscramble
