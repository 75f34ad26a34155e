// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/decoder.h"
#include "codec/format.h"
#include "codec/internal.h"

namespace pwscramble::codec {

int ReadNumber(const std::uint8_t* c) noexcept {
  std::size_t i = 0;
  while (i < 3 && c[i] == ' ')
    ++i;
  if (i == 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  bool negative = false;
  if (c[i] == '+' || c[i] == '-') {
    negative = c[i] == '-';
    if (++i == 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  }
  const bool hexadecimal = c[i] == '$';
  if (hexadecimal && ++i == 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  int value = 0;
  for (; i < 3; ++i) {
    const int digit = hexadecimal ? HexDigitValue(c[i]) : DecimalDigitValue(c[i]);
    if (digit < 0) return PWSCRAMBLE_ERROR_NOT_ENCODED;
    value = value * (hexadecimal ? 16 : 10) + digit;
  }
  return (negative ? -value : value) & 0xFF;
}

namespace {

// Reads the length bytes of text when they are in the encoder's form (IsEncoderForm), handing
// each triple's number (from 0) and value to each in order; false, at the first fault, when
// they are not.
template <typename Each>
bool ReadEncoderForm(const char* text, std::size_t length, Each&& each) noexcept {
  const std::size_t triples = length / 3;
  if (length % 3 != 0 || triples < 3 || length > EncodedLength(kMaxEncodablePassword)) return false;
  // Only the two values that give the length are kept, so nothing of the password stays behind.
  std::uint8_t lengthByte = 0;
  std::uint8_t tailSalt = 0;
  for (std::size_t t = 0; t < triples; ++t) {
    const auto* const c = reinterpret_cast<const std::uint8_t*>(text + 3 * t);
    std::uint8_t byte;
    if (!EncoderFormValue(c, byte)) return false;
    // What the encoder writes: a first character 1 or 2 exactly for the values of 100 and more
    // (so that "256" to "299", read as 0 to 43, are not its form), a mask digit 3 to 9 for the
    // others.
    if (c[0] < '1' || c[0] > '9' || (c[0] <= '2') != (byte >= 100)) return false;
    if (t == 1) lengthByte = byte;
    if (t == triples - 1) tailSalt = byte;
    each(t, byte);
  }
  return static_cast<std::size_t>(lengthByte ^ tailSalt) == triples - 3;
}

// True when the first character of a triple in the encoder's form is a hundreds digit, or the
// mask digit 3 + digit.
constexpr bool MaskDigitHolds(char first, std::uint8_t digit) noexcept {
  return first <= '2' || first == static_cast<char>('3' + digit);
}

}  // namespace

bool IsEncoderForm(const char* text, std::size_t length) noexcept {
  return ReadEncoderForm(text, length, [](std::size_t, std::uint8_t) {});
}

bool IsSealed(const char* text, std::size_t length) noexcept {
  const std::size_t triples = length / 3;
  // The values go into the hash as they are read, eight to a chunk, so that no copy of them is
  // kept.
  SealHash hash(triples);
  std::uint64_t chunk = 0;
  const bool inForm = ReadEncoderForm(text, length, [&](std::size_t t, std::uint8_t byte) {
    chunk |= static_cast<std::uint64_t>(byte) << (8 * (t % 8));
    if (t % 8 == 7 || t + 1 == triples) {
      hash.Chunk(chunk);
      chunk = 0;
    }
  });
  if (!inForm) return false;
  const std::uint32_t key = SealKey(hash.Value());
  bool sealed = true;
  for (std::size_t t = 0; t < triples; ++t)
    sealed &= MaskDigitHolds(text[3 * t], SealDigitOf(key, t + 1));
  return sealed;
}

}  // namespace pwscramble::codec
