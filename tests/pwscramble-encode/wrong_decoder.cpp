// SPDX-License-Identifier: MIT
// A decoder that gets it wrong, linked into pwscramble-encode in place of the shared library's
// own pwscramble_decode, so that the program's check of every encoded line before it is written
// can be seen to act. It decodes every text to "wrong", but the text of a one-byte password
// (12 digits), which it does not decode at all.
#include <cstring>
#include <string_view>

#include "pwscramble/pwscramble.h"

extern "C" int pwscramble_decode(const char* /*text*/, size_t length, void* out,
                                 size_t /*out_size*/) {
  if (length == 12) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  constexpr std::string_view kWrong = "wrong";
  std::memcpy(out, kWrong.data(), kWrong.size());
  return static_cast<int>(kWrong.size());
}
