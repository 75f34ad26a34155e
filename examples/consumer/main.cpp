// Scrambles a password with the C++ interface, prints the line to store, and checks that the
// line decodes back to the password.
#include <pwscramble/codec.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

int main() {
  const pwscramble::ShortText password = pwscramble::ShortTextOf("correct-horse");

  // The salts come from a seed; a clock reading gives a different line from run to run.
  const auto seed = static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1));
  char line[pwscramble::kEncodeBufferSize];
  pwscramble::EncodePasswordInto(password, seed, line);
  std::printf("%s\n", line);

  // The stored line comes back as text; DecodePasswordCopy leaves it unchanged.
  const pwscramble::ShortText decoded = pwscramble::DecodePasswordCopy(line);
  if (!pwscramble::TextEqual(decoded, password)) {
    std::fputs("consumer_cxx: the line does not decode to the password\n", stderr);
    return 1;
  }
  return 0;
}
