// SPDX-License-Identifier: MIT
// Scrambles a password with the C++ interface, prints the line to store, and checks that the
// line decodes back to the password.
#include <pwscramble/pwscramble.hpp>

#include <cstdio>
#include <string_view>

int main() {
  constexpr std::string_view password = "correct-horse";

  const pwscramble::Result<pwscramble::EncodedText> line = pwscramble::Encode(password);
  if (!line) {
    std::fprintf(stderr, "consumer_cxx: %s\n", line.message().data());
    return 1;
  }
  std::printf("%s\n", line->c_str());

  const pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(line->view());
  if (!decoded || *decoded != password) {
    std::fputs("consumer_cxx: the line does not decode to the password\n", stderr);
    return 1;
  }
  return 0;
}
