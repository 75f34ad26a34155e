// SPDX-License-Identifier: MIT
// What the seal of a line catches: every one-digit substitution and every swap of two
// neighbouring digits of sealed lines of passwords of 1, 8, 16, 32 and 254 bytes, through the C
// interface alone. A damaged line is caught when it is not sealed (a reader that asks for the seal
// refuses it) or when it decodes to the same password; it is missed when it is sealed and gives
// another password. Beside it, what a reader that does not ask for the seal makes of the same
// damage: the share that decodes to another password without a word. The first argument is the
// number of lines a length (200 unless given).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "pwscramble/pwscramble.h"

namespace {

struct Tally {
  unsigned long long damaged = 0;
  unsigned long long caught = 0;
  unsigned long long otherPassword = 0;  // decodes to another password, seal or not
  unsigned long long checkDigits = 0;    // mask digits of the intact lines
};

void Judge(const std::string& damaged, const std::string& password, Tally& tally) {
  ++tally.damaged;
  unsigned char out[PWSCRAMBLE_DECODED_MAX];
  const int decoded = pwscramble_decode(damaged.data(), damaged.size(), out, sizeof out);
  const bool same = decoded == static_cast<int>(password.size()) &&
                    std::string(reinterpret_cast<const char*>(out), password.size()) == password;
  if (decoded >= 0 && !same) ++tally.otherPassword;
  if (same || pwscramble_is_sealed(damaged.data(), damaged.size()) == 0) ++tally.caught;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
  std::mt19937 engine(2024);
  std::uniform_int_distribution<int> printable(33, 126);
  std::printf("%8s %7s %10s %12s %10s %8s %14s\n", "password", "lines", "damaged", "check digits",
              "caught", "missed", "unsealed read");
  for (const std::size_t length : {1u, 8u, 16u, 32u, 254u}) {
    Tally tally;
    for (long i = 0; i < lines; ++i) {
      std::string password(length, '\0');
      for (char& c : password)
        c = static_cast<char>(printable(engine));
      char text[PWSCRAMBLE_ENCODED_MAX];
      const int digits = pwscramble_encode_seeded(password.data(), password.size(),
                                                  static_cast<std::uint64_t>(i), text, sizeof text);
      if (digits < 0) return 1;
      const std::string line(text, static_cast<std::size_t>(digits));
      for (std::size_t at = 0; at < line.size(); at += 3)
        tally.checkDigits += line[at] > '2' ? 1u : 0u;
      for (std::size_t at = 0; at < line.size(); ++at) {
        for (char digit = '0'; digit <= '9'; ++digit) {
          if (digit == line[at]) continue;
          std::string damaged = line;
          damaged[at] = digit;
          Judge(damaged, password, tally);
        }
        if (at + 1 < line.size()) {
          std::string swapped = line;
          std::swap(swapped[at], swapped[at + 1]);
          Judge(swapped, password, tally);
        }
      }
    }
    const double damaged = static_cast<double>(tally.damaged);
    std::printf("%8zu %7ld %10llu %12.2f %9.3f%% %8llu %13.2f%%\n", length, lines, tally.damaged,
                static_cast<double>(tally.checkDigits) / static_cast<double>(lines),
                100.0 * static_cast<double>(tally.caught) / damaged, tally.damaged - tally.caught,
                100.0 * static_cast<double>(tally.otherPassword) / damaged);
  }
  return 0;
}
