// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/decoder_core.h"
#include "codec/digits.h"
#include "codec/internal.h"
#include "codec/paths.h"
#include "codec/seal.h"

namespace pwscramble {

namespace decoding {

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

}  // namespace decoding

using decoding::EncoderFormValue;
using decoding::kCharacters;
using decoding::kNotInForm;

namespace {

// The value of the tens and units characters of a triple, read as one 16-bit word in memory
// order, less the word of "00": 0 to 99 for two decimal digits, kNotInForm for every other pair
// in the table's range, and in the entry after it, which every word outside the range reads.
// One load and one lookup for both characters, where two of each took more instructions a
// triple (callgrind of pwscramble-decode with the scalar path forced).
inline constexpr unsigned kDigitWordBase = '0' * 0x101u;
inline constexpr unsigned kDigitWords = '9' * 0x101u - kDigitWordBase + 1;

struct DigitPairTable {
  std::uint16_t value[kDigitWords + 1];
};

constexpr DigitPairTable MakeDigitPairTable() noexcept {
  DigitPairTable table{};
  for (unsigned w = 0; w < kDigitWords; ++w) {
    const unsigned word = w + kDigitWordBase;
    const unsigned first = std::endian::native == std::endian::little ? word & 0xFF : word >> 8;
    const unsigned second = std::endian::native == std::endian::little ? word >> 8 : word & 0xFF;
    const bool digits = first >= '0' && first <= '9' && second >= '0' && second <= '9';
    table.value[w] =
        static_cast<std::uint16_t>(digits ? (first - '0') * 10 + (second - '0') : kNotInForm);
  }
  table.value[kDigitWords] = kNotInForm;
  return table;
}

constexpr DigitPairTable kDigitPairs = MakeDigitPairTable();

inline unsigned DigitPairValue(const std::uint8_t* pair) noexcept {
  std::uint16_t word;
  std::memcpy(&word, pair, 2);
  const unsigned index = static_cast<unsigned>(word) - kDigitWordBase;
  return kDigitPairs.value[std::min(index, kDigitWords)];
}

}  // namespace

std::size_t ReadTriplesScalar(const char* text, std::size_t count, std::uint8_t* out) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(text);
  std::size_t k = 0;
  // Two triples a round, with one test for both; the first triple that is not in the form
  // ends the run, and the one-at-a-time loop after this one finds which.
  for (; k + 2 <= count; k += 2) {
    const std::uint8_t* const t = c + 3 * k;
    const std::uint8_t first0 = t[0];
    const std::uint8_t first1 = t[3];
    const unsigned h0 = kCharacters.hundreds[first0];
    const unsigned p0 = DigitPairValue(t + 1);
    const unsigned h1 = kCharacters.hundreds[first1];
    const unsigned p1 = DigitPairValue(t + 4);
    if (((h0 | p0 | h1 | p1) & kNotInForm) != 0) break;
    out[k] = static_cast<std::uint8_t>(h0 + p0);
    out[k + 1] = static_cast<std::uint8_t>(h1 + p1);
  }
  while (k < count && EncoderFormValue(c + 3 * k, out[k]))
    ++k;
  return k;
}

__attribute__((flatten)) int DecodeIntoScalar(const char* text, std::size_t n, std::uint8_t* out,
                                              std::size_t outSize) noexcept {
  return decoding::DecodeInto<PathKind::kScalar>(text, n, out, outSize);
}

int DecodeIntoOn(const CodecPath& path, const char* text, std::size_t length, std::uint8_t* out,
                 std::size_t outSize) noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  if (path.kind == PathKind::kAvx2) return DecodeIntoAvx2(text, length, out, outSize);
  if (path.kind == PathKind::kSse41) return DecodeIntoSse41(text, length, out, outSize);
#else
  (void)path;
#endif
  return DecodeIntoScalar(text, length, out, outSize);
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
    if (!decoding::EncoderFormValue(c, byte)) return false;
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

}  // namespace pwscramble
