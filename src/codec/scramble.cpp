// SPDX-License-Identifier: MIT
#include <string.h>

#include <cstddef>
#include <cstdint>

#include "codec/internal.h"
#include "codec/steps.h"

namespace pwscramble {

namespace {

void Reverse(ShortText& text, std::size_t n) noexcept {
  for (std::size_t i = 1, j = n; i < j; ++i, --j) {
    const std::uint8_t swapped = text.bytes[i];
    text.bytes[i] = text.bytes[j];
    text.bytes[j] = swapped;
  }
}

}  // namespace

void ScrambleForward(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  for (std::size_t i = 1; i <= n; ++i)
    text.bytes[i] = ForwardStep(text.bytes[i], i, n);
  Reverse(text, n);
}

void ScrambleInverse(ShortText& text) noexcept {
  // The content is the body that the decoder unscrambles, with no salts.
  ShortText content = text;
  UnscrambleBodyScalar(content.bytes, text.bytes[0], 0, 0, text.bytes + 1);
  explicit_bzero(content.bytes, std::size_t{text.bytes[0]} + 1);
}

void UnscrambleBodyScalar(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                          std::uint8_t oddSalt, std::uint8_t* out) noexcept {
  // Position i takes body byte n + 1 - i, whose index is even exactly when n + 1 + i is even:
  // the salt of every odd position is one and the same, and so is that of every even one, so
  // the loop takes two positions a round and looks up no salt.
  const bool oddLength = n % 2 == 1;
  const std::uint8_t oddPositionSalt = oddLength ? oddSalt : evenSalt;
  const std::uint8_t evenPositionSalt = oddLength ? evenSalt : oddSalt;
  std::size_t i = 1;
  for (; i < n; i += 2) {
    out[i - 1] = InverseStep(static_cast<std::uint8_t>(body[n + 1 - i] ^ oddPositionSalt), i, n);
    out[i] = InverseStep(static_cast<std::uint8_t>(body[n - i] ^ evenPositionSalt), i + 1, n);
  }
  if (i == n) out[i - 1] = InverseStep(static_cast<std::uint8_t>(body[1] ^ oddPositionSalt), i, n);
}

}  // namespace pwscramble
