// SPDX-License-Identifier: MIT
// The codec's round trip at 254 bytes, repeated as often as the first argument says, for
// bench/codec_instructions.sh to count the instructions of one round trip with callgrind.
#include <cstdint>
#include <cstdlib>

#include "codec/internal.h"

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  pwscramble::ShortText password;
  password.bytes[0] = 254;
  for (int i = 0; i < 254; ++i)
    password.bytes[i + 1] = static_cast<std::uint8_t>(33 + (i * 37) % 94);
  char text[pwscramble::EncodedLength(254) + 1];
  long intact = 0;
  for (long i = 0; i < rounds; ++i) {
    pwscramble::EncodePasswordInto(password, static_cast<std::uint64_t>(i), text);
    intact += pwscramble::Length(pwscramble::DecodePassword(text)) == 254 ? 1 : 0;
  }
  return intact == rounds ? 0 : 1;
}
