// SPDX-License-Identifier: MIT
#include "common/wipe.h"

#include <string.h>

namespace pwscramble {

void Wipe(void* bytes, std::size_t count) noexcept {
  explicit_bzero(bytes, count);
}

}  // namespace pwscramble
