// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/clear.h"
#include "codec/internal.h"
#include "codec/paths.h"
#include "codec/random.h"
#include "codec/seal.h"
#include "codec/steps.h"

namespace pwscramble {

std::size_t EncodeScalar(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                         MaskDigits masks, char* out) noexcept {
  EncodingDraws draws(seed);
  const std::uint8_t leadSalt = draws.LeadSalt();
  const std::uint8_t tailSalt = draws.TailSalt();

  // Body byte 1 is the length; body byte k from 2 on is the scrambled byte that the reversal
  // puts there, the one from position length + 2 - k, so the scramble is done as the values are
  // stored and no copy of the password is made. Body byte k takes the tail salt when k is odd
  // and the lead salt when it is even. Its count is held in one byte, so a 255-byte password has
  // no body at all. The values are all known before a triple is written, since the seal's mask
  // digits depend on every one of them.
  const std::size_t bodyCount = static_cast<std::uint8_t>(length + 1);
  const std::size_t count = bodyCount + 2;
  alignas(kClearBlock) std::uint8_t values[kMaxEncodedDigits / 3 + kClearBlock];
  std::uint8_t digits[kMaskDigitsRoom];
  values[0] = leadSalt;
  if (bodyCount != 0) values[1] = length ^ tailSalt;
  // Two body bytes a round, an even one and an odd one, so that no salt is looked up.
  std::size_t k = 2;
  for (; k + 1 <= bodyCount; k += 2) {
    const std::size_t i = length + 2 - k;
    values[k] = static_cast<std::uint8_t>(ForwardStep(password[i - 1], i, length) ^ leadSalt);
    values[k + 1] =
        static_cast<std::uint8_t>(ForwardStep(password[i - 2], i - 1, length) ^ tailSalt);
  }
  if (k == bodyCount) values[k] = ForwardStep(password[0], 1, length) ^ leadSalt;
  values[count - 1] = tailSalt;
  std::memset(values + count, 0, 8);  // the seal's hash reads whole chunks
  ChooseMaskDigits(draws, masks, values, count, digits);

  char* next = out;
  for (std::size_t t = 0; t < count; ++t)
    next = WriteTriple(values[t], digits[t], next);
  *next = '\0';
  ClearBlocks(values, count);
  return static_cast<std::size_t>(next - out);
}

std::size_t EncodePasswordInto(const ShortText& password, std::uint64_t seed, char* out) noexcept {
  return EncodeOn(ChosenPath(), password, seed, MaskDigits::kDrawn, out);
}

}  // namespace pwscramble
