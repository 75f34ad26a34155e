// SPDX-License-Identifier: MIT
// The codec's round trip at 254 bytes, repeated as often as the first argument says, for
// bench/codec_instructions.sh to count the instructions of one round trip with callgrind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/internal.h"

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  pwscramble::codec::ShortText password;
  password.bytes[0] = 254;
  for (int i = 0; i < 254; ++i)
    password.bytes[i + 1] = static_cast<std::uint8_t>(33 + (i * 37) % 94);
  char text[pwscramble::codec::EncodedLength(254) + 1];
  std::uint8_t decoded[254];
  long intact = 0;
  for (long i = 0; i < rounds; ++i) {
    const std::size_t digits =
        pwscramble::codec::EncodePasswordInto(password, static_cast<std::uint64_t>(i), text);
    intact += pwscramble::codec::Decode(text, digits, decoded, sizeof decoded) == 254 ? 1 : 0;
  }
  return intact == rounds ? 0 : 1;
}
