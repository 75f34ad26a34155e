// SPDX-License-Identifier: MIT
// The portable implementation, which every build has and every processor runs, and which the
// vector ones take for what is shorter than their vectors.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/arch/dispatch.h"
#include "codec/clear.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/format.h"
#include "codec/internal.h"
#include "codec/random.h"

namespace pwscramble::codec::scalar {

namespace {

// The value of the tens and units characters of a triple, read as one 16-bit word in memory
// order, less the word of "00": 0 to 99 for two decimal digits, kNotInForm for every other pair
// in the table's range, and in the entry after it, which every word outside the range reads.
// One load and one lookup for both characters, where two of each took more instructions a
// triple (callgrind of pwscramble-decode on the scalar implementation).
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

std::size_t ReadTriples(const char* text, std::size_t count, std::uint8_t* out) noexcept {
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

namespace {

// For each first character: the hundreds it stands for in the encoder's own form (0 for a mask
// digit '3' to '9'), kNotInForm for every other.
struct EncoderFirstTable {
  std::uint16_t hundreds[256];
};

constexpr EncoderFirstTable MakeEncoderFirstTable() noexcept {
  EncoderFirstTable table{};
  for (unsigned c = 0; c < 256; ++c) {
    table.hundreds[c] = static_cast<std::uint16_t>(c < '1' || c > '9' ? kNotInForm
                                                   : c == '1'         ? 100
                                                   : c == '2'         ? 200
                                                                      : 0);
  }
  return table;
}

constexpr EncoderFirstTable kEncoderFirsts = MakeEncoderFirstTable();

}  // namespace

std::size_t ReadEncoderForm(const char* text, std::size_t count, std::uint8_t* out,
                            std::uint8_t* firsts) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(text);
  // The fault bits of a triple of the given hundreds and tens-and-units: a sum above 255 is a 2
  // before 56 to 99, since "256" to "299" are not the encoder's; two kNotInForm add up to a sum
  // without that bit, which the OR of the two keeps.
  const auto faults = [](unsigned hundreds, unsigned pair) {
    return (hundreds | pair | (hundreds + pair)) & kNotInForm;
  };
  std::size_t k = 0;
  // Two triples a round, with one test for both, as ReadTriples reads them.
  for (; k + 2 <= count; k += 2) {
    const std::uint8_t* const t = c + 3 * k;
    const unsigned h0 = kEncoderFirsts.hundreds[t[0]];
    const unsigned p0 = DigitPairValue(t + 1);
    const unsigned h1 = kEncoderFirsts.hundreds[t[3]];
    const unsigned p1 = DigitPairValue(t + 4);
    if ((faults(h0, p0) | faults(h1, p1)) != 0) break;
    out[k] = static_cast<std::uint8_t>(h0 + p0);
    out[k + 1] = static_cast<std::uint8_t>(h1 + p1);
    firsts[k] = static_cast<std::uint8_t>(t[0] - '0');
    firsts[k + 1] = static_cast<std::uint8_t>(t[3] - '0');
  }
  for (; k < count; ++k) {
    const std::uint8_t* const t = c + 3 * k;
    const unsigned hundreds = kEncoderFirsts.hundreds[t[0]];
    const unsigned pair = DigitPairValue(t + 1);
    if (faults(hundreds, pair) != 0) break;
    out[k] = static_cast<std::uint8_t>(hundreds + pair);
    firsts[k] = static_cast<std::uint8_t>(t[0] - '0');
  }
  return k;
}

void UnscrambleBody(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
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

std::size_t Encode(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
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

  // Two triples a round, which halves the loop's own steps; each triple's store writes a byte
  // after it, which the next one overwrites, so they go in order.
  char* next = out;
  std::size_t t = 0;
  for (; t + 2 <= count; t += 2) {
    WriteTriple(values[t], digits[t], next);
    WriteTriple(values[t + 1], digits[t + 1], next + 3);
    next += 6;
  }
  if (t < count) next = WriteTriple(values[t], digits[t], next);
  *next = '\0';
  ClearBlocks(values, count);
  return static_cast<std::size_t>(next - out);
}

namespace {

struct Kernels {
  static constexpr std::size_t kFirstsRound = 1;
  static std::size_t ReadTriples(const char* text, std::size_t count, std::uint8_t* out) noexcept {
    return scalar::ReadTriples(text, count, out);
  }
  static std::size_t ReadEncoderForm(const char* text, std::size_t count, std::uint8_t* out,
                                     std::uint8_t* firsts) noexcept {
    return scalar::ReadEncoderForm(text, count, out, firsts);
  }
  static bool SealHolds(std::uint64_t hash, const std::uint8_t* firsts,
                        std::size_t count) noexcept {
    const std::uint32_t key = SealKey(hash);
    bool holds = true;
    for (std::size_t t = 0; t < count; ++t)
      holds &= firsts[t] <= 2 || firsts[t] == 3 + SealDigitOf(key, t + 1);
    return holds;
  }
  static void UnscrambleBody(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                             std::uint8_t oddSalt, std::uint8_t* out) noexcept {
    scalar::UnscrambleBody(body, n, evenSalt, oddSalt, out);
  }
};

}  // namespace

// flatten inlines the loops and the unscrambling, so that a line's decoding makes no further call.
__attribute__((flatten)) int Decode(const char* text, std::size_t length, std::uint8_t* out,
                                    std::size_t outSize) noexcept {
  return DecodeWith<Kernels>(text, length, out, outSize);
}

__attribute__((flatten)) bool CheckLine(const char* text, std::size_t length,
                                        bool sealed) noexcept {
  return CheckLineWith<Kernels>(text, length, sealed);
}

}  // namespace pwscramble::codec::scalar
