#include "codec/scramble.h"

namespace pwscramble {

// Both passes are fused with the reversal: positions i and n + 1 - i are stepped together and
// swapped, so each byte is loaded and stored once.

void ScrambleForward(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  std::size_t i = 1;
  for (std::size_t j = n; i < j; ++i, --j) {
    const std::uint8_t low = ForwardStep(text.bytes[i], i, n);
    text.bytes[i] = ForwardStep(text.bytes[j], j, n);
    text.bytes[j] = low;
  }
  if (i == static_cast<std::size_t>(n + 1 - i)) text.bytes[i] = ForwardStep(text.bytes[i], i, n);
}

void ScrambleInverse(ShortText& text) noexcept {
  const std::uint8_t n = text.bytes[0];
  std::size_t i = 1;
  for (std::size_t j = n; i < j; ++i, --j) {
    const std::uint8_t low = InverseStep(text.bytes[j], i, n);
    text.bytes[j] = InverseStep(text.bytes[i], j, n);
    text.bytes[i] = low;
  }
  if (i == static_cast<std::size_t>(n + 1 - i)) text.bytes[i] = InverseStep(text.bytes[i], i, n);
}

}  // namespace pwscramble
