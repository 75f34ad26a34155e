// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/internal.h"
#include "codec/random.h"

namespace pwscramble {

namespace {

// The three decimal digits of every byte value and a zero byte, as one word in memory order, so
// that a triple is one load and one store: computing the digits cost a third of an encoding
// (bench/codec_instructions.sh).
struct DigitTable {
  char digits[256][4];
};

constexpr DigitTable MakeDigitTable() noexcept {
  DigitTable table{};
  for (unsigned v = 0; v < 256; ++v) {
    table.digits[v][0] = static_cast<char>('0' + v / 100);
    table.digits[v][1] = static_cast<char>('0' + v / 10 % 10);
    table.digits[v][2] = static_cast<char>('0' + v % 10);
  }
  return table;
}

constexpr DigitTable kDigits = MakeDigitTable();

// Writes the triple of value and a zero byte at out: its three decimal digits, the leading 0 of
// a value below 100 replaced by a mask digit 3 to 9 drawn from source. Returns the place after
// the triple.
char* FormatTriple(std::uint8_t value, RandomSource& source, char* out) noexcept {
  std::memcpy(out, kDigits.digits[value], 4);
  if (value < 100) out[0] = static_cast<char>('3' + RandomBelow(source, 7));
  return out + 3;
}

}  // namespace

std::size_t EncodePasswordInto(const ShortText& password, std::uint64_t seed, char* out) noexcept {
  RandomSource source{seed};
  const auto leadSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));
  const auto tailSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));

  SecretText secret{password};
  ShortText& scrambled = secret.text;
  ScrambleForward(scrambled);

  // The body is the length byte and then the scrambled bytes, which is the scrambled text with its
  // length byte, so body byte i is scrambled.bytes[i - 1]. Body byte i takes the tail salt
  // when i is odd and the lead salt when it is even. Its count is held in one byte, so a 255-byte
  // password has no body at all.
  const std::size_t length = Length(password);
  const std::size_t bodyCount = static_cast<std::uint8_t>(length + 1);
  char* next = FormatTriple(leadSalt, source, out);
  for (std::size_t i = 1; i <= bodyCount; ++i) {
    const std::uint8_t salt = i % 2 == 1 ? tailSalt : leadSalt;
    next = FormatTriple(static_cast<std::uint8_t>(scrambled.bytes[i - 1] ^ salt), source, next);
  }
  next = FormatTriple(tailSalt, source, next);
  return static_cast<std::size_t>(next - out);
}

}  // namespace pwscramble
