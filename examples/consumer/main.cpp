// Scrambles a password with the C++ interface, prints the line to store, and checks that the
// line decodes back to the password.
#include <pwscramble/codec.h>

#include <cstdio>

int main() {
  const pwscramble::ShortText password = pwscramble::ShortTextOf("correct-horse");

  pwscramble::CText line = pwscramble::EncodePassword(password);
  std::printf("%s\n", line);

  // The stored line comes back as text; DecodePasswordCopy leaves it unchanged.
  const pwscramble::ShortText decoded = pwscramble::DecodePasswordCopy(line);
  pwscramble::ReleaseText(line);
  if (!pwscramble::TextEqual(decoded, password)) {
    std::fputs("consumer_cxx: the line does not decode to the password\n", stderr);
    return 1;
  }
  return 0;
}
