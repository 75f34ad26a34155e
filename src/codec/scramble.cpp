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

}  // namespace pwscramble
