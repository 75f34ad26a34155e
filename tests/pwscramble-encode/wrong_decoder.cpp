// SPDX-License-Identifier: MIT
// A decoder that gets it wrong, linked into pwscramble-encode in place of the library's own, so
// that the program's check of every encoded line before it is written can be seen to act. It
// decodes every text to "wrong", but the text of a one-byte password (12 digits), which it does
// not decode at all.
#include <cstring>
#include <optional>
#include <string_view>

#include "pwscramble/pwscramble.hpp"

namespace pwscramble {

std::optional<Password> Decode(std::string_view line) noexcept {
  if (line.size() == 12) return std::nullopt;
  std::optional<Password> password(std::in_place);
  constexpr std::string_view kWrong = "wrong";
  std::memcpy(password->bytes_, kWrong.data(), kWrong.size());
  password->size_ = kWrong.size();
  return password;
}

}  // namespace pwscramble
