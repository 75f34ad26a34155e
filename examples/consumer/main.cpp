// SPDX-License-Identifier: MIT
// Scrambles a password with the C++ interface, prints the line to store, and checks that the
// line decodes back to the password.
#include <pwscramble/pwscramble.hpp>

#include <cstdio>
#include <string_view>

int main() {
  constexpr std::string_view password = "correct-horse";

  const std::optional<pwscramble::EncodedText> line = pwscramble::Encode(password);
  if (!line) {
    std::fputs("consumer_cxx: no random bytes from the system\n", stderr);
    return 1;
  }
  std::printf("%s\n", line->c_str());

  const std::optional<pwscramble::Password> decoded = pwscramble::Decode(line->view());
  if (!decoded || decoded->view() != password) {
    std::fputs("consumer_cxx: the line does not decode to the password\n", stderr);
    return 1;
  }
  return 0;
}
