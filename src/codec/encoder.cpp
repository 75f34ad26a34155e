// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "codec/internal.h"
#include "codec/paths.h"
#include "codec/random.h"
#include "codec/steps.h"

namespace pwscramble {

std::size_t EncodeScalar(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                         char* out) noexcept {
  EncodingDraws draws(seed);
  const std::uint8_t leadSalt = draws.LeadSalt();
  const std::uint8_t tailSalt = draws.TailSalt();

  // Body byte 1 is the length; body byte k from 2 on is the scrambled byte that the reversal
  // puts there, the one from position length + 2 - k, so the scramble is done as the triples
  // are written and no copy of the password is made. Body byte k takes the tail salt when k is
  // odd and the lead salt when it is even. Its count is held in one byte, so a 255-byte
  // password has no body at all.
  const std::size_t bodyCount = static_cast<std::uint8_t>(length + 1);
  std::uint8_t draw[kMaxEncodedDigits / 3 + kDigitsADraw];
  draws.Digits(draw, bodyCount + 2);
  char* next = WriteTriple(leadSalt, draw[0], out);
  if (bodyCount != 0) next = WriteTriple(length ^ tailSalt, draw[1], next);
  // Two body bytes a round, an even one and an odd one, so that no salt is looked up.
  std::size_t k = 2;
  for (; k + 1 <= bodyCount; k += 2) {
    const std::size_t i = length + 2 - k;
    const auto even = static_cast<std::uint8_t>(ForwardStep(password[i - 1], i, length) ^ leadSalt);
    const auto odd =
        static_cast<std::uint8_t>(ForwardStep(password[i - 2], i - 1, length) ^ tailSalt);
    next = WriteTriple(even, draw[k], next);
    next = WriteTriple(odd, draw[k + 1], next);
  }
  if (k == bodyCount)
    next = WriteTriple(ForwardStep(password[0], 1, length) ^ leadSalt, draw[k], next);
  next = WriteTriple(tailSalt, draw[bodyCount + 1], next);
  *next = '\0';
  return static_cast<std::size_t>(next - out);
}

std::size_t EncodePasswordInto(const ShortText& password, std::uint64_t seed, char* out) noexcept {
  return EncodeOn(ChosenPath(), password, seed, out);
}

}  // namespace pwscramble
