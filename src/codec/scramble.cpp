// SPDX-License-Identifier: MIT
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
  UnsaltAndScrambleInverse(text, 0, 0);
}

void UnsaltAndScrambleInverse(ShortText& text, std::uint8_t evenSalt,
                              std::uint8_t oddSalt) noexcept {
  const std::uint8_t n = text.bytes[0];
  const std::uint8_t salts[2] = {evenSalt, oddSalt};
  // Position i takes the byte from position n + 1 - i, and the other way round: each pair is
  // swapped, unsalted and stepped back at once, in place.
  for (std::size_t i = 1, j = n; i <= j; ++i, --j) {
    const auto fromJ = static_cast<std::uint8_t>(text.bytes[j] ^ salts[j % 2]);
    const auto fromI = static_cast<std::uint8_t>(text.bytes[i] ^ salts[i % 2]);
    text.bytes[i] = InverseStep(fromJ, i, n);
    text.bytes[j] = InverseStep(fromI, j, n);
  }
}

}  // namespace pwscramble
