// Writing one byte value as a triple of digits. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_TRIPLE_H
#define PWSCRAMBLE_CODEC_TRIPLE_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "pwscramble/text.h"

namespace pwscramble {

// The three digits ZeroPad(value, 3) gives, for every byte value, and a zero byte after them,
// as one 32-bit word in the machine's byte order, so that a triple is one load and one store.
struct TripleTable {
  std::uint32_t words[256];
};

// The shift that brings a word's first character to its low byte.
inline constexpr unsigned kFirstCharShift = std::endian::native == std::endian::little ? 0 : 24;

constexpr TripleTable MakeTripleTable() noexcept {
  TripleTable table{};
  for (int v = 0; v < 256; ++v) {
    const ShortText padded = ZeroPad(v, 3);
    for (unsigned k = 0; k < 3; ++k) {
      const unsigned shift = kFirstCharShift == 0 ? 8 * k : 24 - 8 * k;
      table.words[v] |= static_cast<std::uint32_t>(padded.bytes[k + 1]) << shift;
    }
  }
  return table;
}

// Not inline: each file that writes triples has its own copy, addressed directly rather than
// through the global offset table.
constexpr TripleTable kTriples = MakeTripleTable();

// 1 when the triple of value takes a mask digit (value below 100), else 0. A shift rather than
// a comparison: compilers turn a comparison that feeds both the digit and the count of digits
// drawn into a branch, which the processor mispredicts on every other triple.
constexpr std::uint32_t IsMasked(std::uint8_t value) noexcept {
  return (value - 100u) >> 31;
}

// Writes the triple of value to out[0..2] and a zero byte to out[3]: its three decimal digits,
// the leading 0 of a value below 100 replaced by the mask digit '3' + maskDigit (maskDigit 0 to
// 6; it is ignored for a value of 100 or more), without a branch. The caller draws the mask
// digits, one for each value below 100 in the order the triples are written.
inline void FormatTriple(std::uint8_t value, std::uint8_t maskDigit, char* out) noexcept {
  const std::uint32_t masked = IsMasked(value);
  const std::uint32_t word =
      kTriples.words[value] + (((0u - masked) & (3u + maskDigit)) << kFirstCharShift);
  std::memcpy(out, &word, 4);
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_TRIPLE_H
