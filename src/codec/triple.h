// Writing one byte value as a triple of digits. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_TRIPLE_H
#define PWSCRAMBLE_CODEC_TRIPLE_H

#include <cstdint>

#include "codec/random.h"
#include "pwscramble/text.h"

namespace pwscramble {

// The three digits ZeroPad(value, 3) gives, for every byte value.
struct TripleTable {
  char digits[256][3];
};

constexpr TripleTable MakeTripleTable() noexcept {
  TripleTable table{};
  for (int v = 0; v < 256; ++v) {
    const ShortText padded = ZeroPad(v, 3);
    for (int k = 0; k < 3; ++k)
      table.digits[v][k] = static_cast<char>(padded.bytes[k + 1]);
  }
  return table;
}

inline constexpr TripleTable kTriples = MakeTripleTable();

// Writes the triple of value to out[0..2]: its three decimal digits, the leading 0 of a value
// below 100 replaced by a mask digit 3 to 9 drawn from source. Draws once for a value below 100
// and not otherwise.
constexpr void FormatTriple(std::uint8_t value, RandomSource& source, char* out) noexcept {
  out[0] = kTriples.digits[value][0];
  out[1] = kTriples.digits[value][1];
  out[2] = kTriples.digits[value][2];
  if (out[0] == '0') out[0] = static_cast<char>(51 + RandomBelow(source, 7));
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_TRIPLE_H
