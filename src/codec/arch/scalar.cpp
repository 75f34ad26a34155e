// SPDX-License-Identifier: MIT
// The portable implementation, which every build has and every processor runs, and which the
// vector ones take for what is shorter than their vectors.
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

// The triples are read two at a time from one 64-bit load of their six characters: each triple's
// three low halves gathered into one index by a multiply, and its value and whether it is in
// either form looked up at once. A lookup a character or a pair took more loads, tests and clamps
// a triple (callgrind of pwscramble-decode on the scalar implementation).
//
// The bits of a table entry above the byte's value: the triple is not in ReadTriples' form, or
// not in the encoder's own form.
inline constexpr unsigned kNotRead = 0x100;
inline constexpr unsigned kNotEncoders = 0x200;

// Indexed by the low halves of the first, third and second characters, from the index's low bits
// up, of three characters whose high halves are 3: '0' to '9' for the low halves 0 to 9, and
// ':' to '?' for 10 to 15, which ReadTriples takes as a first character of hundreds 0. That order
// is the one in which a multiply gathers the halves of both triples of a word without a carry
// (PairIndices).
struct NibbleTable {
  std::uint16_t entry[1u << 12];
};

constexpr NibbleTable MakeNibbleTable() noexcept {
  NibbleTable table{};
  for (unsigned index = 0; index < (1u << 12); ++index) {
    const unsigned first = index & 0xF;
    const unsigned units = (index >> 4) & 0xF;
    const unsigned tens = index >> 8;
    const unsigned hundreds = first == 1 ? 100 : first == 2 ? 200 : 0;
    const unsigned value = hundreds + tens * 10 + units;
    const bool read = tens <= 9 && units <= 9;
    const bool encoders = read && first >= 1 && first <= 9 && value <= 255;
    table.entry[index] = static_cast<std::uint16_t>((value & 0xFF) | (read ? 0 : kNotRead) |
                                                    (encoders ? 0 : kNotEncoders));
  }
  return table;
}

constexpr NibbleTable kNibbles = MakeNibbleTable();

// The characters at c, eight of them or two fewer, as a word whose lowest byte is the first.
inline std::uint64_t LoadEight(const std::uint8_t* c) noexcept {
  std::uint64_t word;
  std::memcpy(&word, c, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high halves 3 of the six characters of two triples in the low bytes of a word: XORed
// away, they leave a word whose six low bytes are their low halves when the triples are of
// characters '0' to '?', and that has some bit of kHighHalves set when not.
inline constexpr std::uint64_t kThrees = 0x303030303030ull;
inline constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0ull;

// The entry of the triple in the three low bytes of word, whose high halves are 3: the multiply
// puts the first character's low half at bit 20, the third's at 24 and the second's at 28, and
// every other copy of them below bit 20 or above bit 31.
constexpr unsigned NibbleEntry(std::uint64_t word) noexcept {
  const auto halves = static_cast<std::uint32_t>(word) & 0x0F0F0Fu;
  return kNibbles.entry[(halves * 0x100100u) >> 20];
}

// word times multiplier, a constant of few bits set, as one multiply: where registers hold 64
// bits, the multiplier is hidden from the compiler, which would otherwise make it shifts and adds,
// more instructions than the one multiply.
inline std::uint64_t MultiplyOnce(std::uint64_t word, std::uint64_t multiplier) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  if constexpr (sizeof(void*) >= sizeof(std::uint64_t)) __asm__("" : "+r"(multiplier));
#endif
  return word * multiplier;
}

// The table indices of both triples of a word that kThrees has been XORed out of (its six low
// bytes the low halves, the bytes above them anything): one multiply puts the first triple's
// halves at bits 28 to 39 and the second's at 52 to 63, each in the table's order, and no other
// copy of a half, nor of the two bytes above them, in either place. Each index is within the table
// whatever the word, so that the triples' form may be tested after their lookups.
struct PairIndices {
  unsigned first;
  unsigned second;
};

inline PairIndices PairIndicesOf(std::uint64_t halves) noexcept {
  const std::uint64_t gathered = MultiplyOnce(halves, 0x10010000ull);
  return {static_cast<unsigned>(gathered >> 28) & 0xFFFu, static_cast<unsigned>(gathered >> 52)};
}

// The entry of the single triple at c.
inline unsigned NibbleEntryAt(const std::uint8_t* c) noexcept {
  const std::uint64_t word = c[0] | unsigned{c[1]} << 8 | unsigned{c[2]} << 16;
  return (word & 0xF0F0F0u) == 0x303030u ? NibbleEntry(word) : kNotRead | kNotEncoders;
}

// Stores the values of the pair of triples in the six low bytes of word at out[k] and out[k + 1],
// and their first characters less '0' at firsts when it is not null, when both are in the form
// that kFault (kNotRead or kNotEncoders) excludes; returns whether they are.
template <unsigned kFault>
inline bool ReadPair(std::uint64_t word, std::size_t k, std::uint8_t* out,
                     std::uint8_t* firsts) noexcept {
  const std::uint64_t halves = word ^ kThrees;
  if ((halves & kHighHalves) != 0) return false;
  const PairIndices indices = PairIndicesOf(halves);
  const unsigned entry0 = kNibbles.entry[indices.first];
  const unsigned entry1 = kNibbles.entry[indices.second];
  if (((entry0 | entry1) & kFault) != 0) return false;
  out[k] = static_cast<std::uint8_t>(entry0);
  out[k + 1] = static_cast<std::uint8_t>(entry1);
  if (firsts != nullptr) {
    firsts[k] = static_cast<std::uint8_t>(word & 0xF);
    firsts[k + 1] = static_cast<std::uint8_t>((word >> 24) & 0xF);
  }
  return true;
}

// Reads the count triples at c in pairs while both of a pair are in the form, as ReadPair does,
// and returns how many it read: all of them, or up to a pair that is not in the form, or fewer
// when count is 2, which the caller's loop of single triples reads. A pair's eight bytes are
// loaded from its first character while the text has them; the last pair's from six before its
// end, where the triple before it, if read already, is read again alike.
template <unsigned kFault>
inline std::size_t ReadPairs(const std::uint8_t* c, std::size_t count, std::uint8_t* out,
                             std::uint8_t* firsts) noexcept {
  // Where registers hold 32 bits, a 64-bit word of the text is spilled to the stack, where its
  // digits would stay after the call: the triples are read one at a time there.
  if constexpr (sizeof(void*) < sizeof(std::uint64_t)) return 0;
  // Two pairs a round while the text has the eight bytes from the second one's first, then one.
  std::size_t k = 0;
  for (; k + 5 <= count; k += 4) {
    if (!ReadPair<kFault>(LoadEight(c + 3 * k), k, out, firsts)) return k;
    if (!ReadPair<kFault>(LoadEight(c + 3 * k + 6), k + 2, out, firsts)) return k + 2;
  }
  if (k + 3 <= count) {
    if (!ReadPair<kFault>(LoadEight(c + 3 * k), k, out, firsts)) return k;
    k += 2;
  }
  if (k < count && count >= 3 &&
      ReadPair<kFault>(LoadEight(c + 3 * count - 8) >> 16, count - 2, out, firsts))
    k = count;
  return k;
}

}  // namespace

std::size_t ReadTriples(const char* text, std::size_t count, std::uint8_t* out) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(text);
  // The pairs' loop leaves the last one or two triples and stops at the first pair that it does
  // not read; the one-at-a-time loop after it finds which of them ends the run, with first
  // characters of any high half.
  std::size_t k = ReadPairs<kNotRead>(c, count, out, nullptr);
  while (k < count && EncoderFormValue(c + 3 * k, out[k]))
    ++k;
  return k;
}

std::size_t ReadEncoderForm(const char* text, std::size_t count, std::uint8_t* out,
                            std::uint8_t* firsts) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(text);
  std::size_t k = ReadPairs<kNotEncoders>(c, count, out, firsts);
  for (; k < count; ++k) {
    const unsigned entry = NibbleEntryAt(c + 3 * k);
    if ((entry & kNotEncoders) != 0) break;
    out[k] = static_cast<std::uint8_t>(entry);
    firsts[k] = static_cast<std::uint8_t>(c[3 * k] - '0');
  }
  return k;
}

namespace {

// Stores the value of a table entry at out, and the entry's bits above it in the byte after it,
// which the next store overwrites or which holds no value: adjacent byte stores, which compilers
// merge into a word built by shifts, took more instructions.
inline void StoreEntry(std::uint8_t* out, unsigned entry) noexcept {
  auto bytes = static_cast<std::uint16_t>(entry);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap16(bytes);
  std::memcpy(out, &bytes, 2);
}

// Reads the count triples at text (3 or more) into out, and returns whether every one of them
// is in ReadTriples' form; out's count bytes, and the one after them where registers hold 64 bits,
// are written either way. The form is tested once for the whole text, after every lookup, rather
// than a pair at a time, since the encoder writes no other: the decoder leaves any other text to
// the general reading.
bool ReadWhole(const char* text, std::size_t count, std::uint8_t* out) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(text);
  std::uint16_t faults = 0;
  if constexpr (sizeof(void*) < sizeof(std::uint64_t)) {
    // Where registers hold 32 bits, one triple a 32-bit load of its characters, the lowest byte
    // the first, in which the multiply puts no copy of the fourth byte where the index is; the
    // last triple's from one byte before it.
    std::uint32_t highs = 0;
    const auto one = [&](const std::uint8_t* at, unsigned shift, std::size_t k) {
      std::uint32_t word;
      std::memcpy(&word, at, 4);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
      const std::uint32_t halves = (word >> shift) ^ 0x303030u;
      highs |= halves;
      const std::uint16_t entry = kNibbles.entry[(halves * 0x100100u) >> 20];
      faults |= entry;
      out[k] = static_cast<std::uint8_t>(entry);
    };
    for (std::size_t k = 0; k + 1 < count; ++k)
      one(c + 3 * k, 0, k);
    one(c + 3 * count - 4, 8, count - 1);
    return (highs & 0xF0F0F0u) == 0 && (faults & kNotRead) == 0;
  } else {
    std::uint64_t highs = 0;
    const auto pair = [&](std::uint64_t word, std::size_t k) {
      const std::uint64_t halves = word ^ kThrees;
      highs |= halves;
      const PairIndices indices = PairIndicesOf(halves);
      const std::uint16_t entry0 = kNibbles.entry[indices.first];
      const std::uint16_t entry1 = kNibbles.entry[indices.second];
      faults |= static_cast<std::uint16_t>(entry0 | entry1);
      StoreEntry(out + k, entry0);
      StoreEntry(out + k + 1, entry1);
    };
    // Two pairs a round while the text has the eight bytes from the second one's first, then the
    // last four triples, or the first two of three, and the last pair from six bytes before the
    // end: those read again alike the triples before them that have been read, which spares the
    // branches of the one to three triples left.
    for (std::size_t k = 0; k + 5 <= count; k += 4) {
      pair(LoadEight(c + 3 * k), k);
      pair(LoadEight(c + 3 * k + 6), k + 2);
    }
    const std::size_t lastFour = count >= 4 ? count - 4 : 0;
    pair(LoadEight(c + 3 * lastFour), lastFour);
    pair(LoadEight(c + 3 * count - 8) >> 16, count - 2);
    return (highs & kHighHalves) == 0 && (faults & kNotRead) == 0;
  }
}

// Each position's rotation in three steps of 1, 2 and 4 bits, each as three lane masks: the
// bits of a byte that the step keeps where it is (all of them where it does not rotate), the bits
// that move up by the step, and the bits that come round from the top. forward holds the
// scramble's, left by k, and inverse the one back, left by 8 - k. With them the scramble and its
// inverse take eight positions at a time in a 64-bit word, each byte rotated by its own amount,
// where a byte at a time took a table lookup and a rotation each (callgrind of both programs on
// the scalar implementation). The words stay in registers: a reversed copy stepped sixteen bytes
// at a time in vector registers took fewer instructions but more time, since its 16-byte loads
// wait for the 8-byte stores that wrote it.
struct LaneRotation {
  std::uint8_t keep[3][256];
  std::uint8_t up[3][256];
  std::uint8_t round[3][256];
};

struct LaneStepTable {
  LaneRotation forward;
  LaneRotation inverse;
};

constexpr LaneStepTable MakeLaneStepTable() noexcept {
  LaneStepTable table{};
  for (std::size_t i = 1; i < 256; ++i) {
    for (unsigned step = 0; step < 3; ++step) {
      const unsigned bits = 1u << step;
      const auto fill = [&](LaneRotation& rotation, unsigned amount) {
        const bool rotates = (amount & bits) != 0;
        rotation.keep[step][i] = rotates ? 0 : 0xFF;
        rotation.up[step][i] = static_cast<std::uint8_t>(rotates ? 0xFF << bits : 0);
        rotation.round[step][i] = static_cast<std::uint8_t>(rotates ? (1u << bits) - 1 : 0);
      };
      fill(table.forward, kSteps.left[i]);
      fill(table.inverse, 8u - kSteps.left[i]);
    }
  }
  return table;
}

constexpr LaneStepTable kLaneSteps = MakeLaneStepTable();

inline constexpr std::uint64_t kEveryLane = 0x0101010101010101ull;

inline void StoreEight(std::uint8_t* at, std::uint64_t word) noexcept {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(at, &word, 8);
}

// Each byte of word, that of position p + its lane, rotated left by its amount in rotation.
inline std::uint64_t RotateEachLane(std::uint64_t word, const LaneRotation& rotation,
                                    std::size_t p) noexcept {
  for (unsigned step = 0; step < 3; ++step) {
    const unsigned bits = 1u << step;
    word = (word & LoadEight(rotation.keep[step] + p)) |
           ((word << bits) & LoadEight(rotation.up[step] + p)) |
           ((word >> (8 - bits)) & LoadEight(rotation.round[step] + p));
  }
  return word;
}

// Two salts in alternate lanes, the first one's in the lowest.
inline std::uint64_t AlternateLanes(std::uint8_t first, std::uint8_t second) noexcept {
  return MultiplyOnce(first | unsigned{second} << 8, 0x0001000100010001ull);
}

}  // namespace

void UnscrambleBody(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                    std::uint8_t oddSalt, std::uint8_t* out) noexcept {
  if (n >= 8) {
    // Positions p to p + 7 take body bytes n + 1 - p down to n - 6 - p, which one load and a byte
    // reversal put in their lanes; lane m takes evenSalt when n + 1 - p - m is even. The rounds
    // from position 1 on have the first lane's parity of n, and the last eight positions, which
    // may overlap the ones before, an even one.
    const std::uint64_t length = kEveryLane * n;
    const std::uint64_t evenFirst = AlternateLanes(evenSalt, oddSalt);
    const std::uint64_t rounds = n % 2 == 0 ? evenFirst : std::rotl(evenFirst, 8);
    // The body's bytes of a round at from, a pointer that steps down as p steps up, which spares
    // the subtraction of each round's address.
    const auto eight = [&](std::size_t p, const std::uint8_t* from, std::uint64_t salts) {
      const std::uint64_t word = __builtin_bswap64(LoadEight(from)) ^ salts;
      const std::uint64_t mix = length & LoadEight(kSteps.mixMask + p);
      StoreEight(out + p - 1, RotateEachLane(word, kLaneSteps.inverse, p) ^ mix);
    };
    const std::uint8_t* from = body + n - 7;
    for (std::size_t p = 1; p + 8 <= n; p += 8, from -= 8)
      eight(p, from, rounds);
    eight(n - 7u, body + 1, evenFirst);
    return;
  }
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
  // The triples hold the values as well, and are cleared alike.
  alignas(kClearBlock) std::uint16_t triples[kMaskDigitsRoom];
  values[0] = leadSalt;
  if (bodyCount != 0) values[1] = length ^ tailSalt;
  if (length >= 8 && bodyCount != 0) {
    // Positions p to p + 7 go to body bytes length + 2 - p down to length - 5 - p, which a byte
    // reversal puts in memory order from the lowest; lane m of that takes the lead salt when
    // length - 5 - p + m is even. The rounds from position 1 on have the first lane's parity of
    // length, and the last eight positions, which may overlap the ones before, an even one.
    const std::uint64_t lengthLanes = kEveryLane * length;
    const std::uint64_t evenFirst = AlternateLanes(leadSalt, tailSalt);
    const std::uint64_t rounds = length % 2 == 0 ? evenFirst : std::rotl(evenFirst, 8);
    // The values of a round at to, which steps down as p steps up, as the unscrambling's body.
    const auto eight = [&](std::size_t p, std::uint8_t* to, std::uint64_t salts) {
      const std::uint64_t mixed =
          LoadEight(password + p - 1) ^ (lengthLanes & LoadEight(kSteps.mixMask + p));
      const std::uint64_t stepped = RotateEachLane(mixed, kLaneSteps.forward, p);
      StoreEight(to, __builtin_bswap64(stepped) ^ salts);
    };
    std::uint8_t* to = values + length - 6;
    for (std::size_t p = 1; p + 8 <= length; p += 8, to -= 8)
      eight(p, to, rounds);
    eight(length - 7u, values + 2, evenFirst);
  } else {
    // Two body bytes a round, an even one and an odd one, so that no salt is looked up.
    std::size_t k = 2;
    for (; k + 1 <= bodyCount; k += 2) {
      const std::size_t i = length + 2 - k;
      values[k] = static_cast<std::uint8_t>(ForwardStep(password[i - 1], i, length) ^ leadSalt);
      values[k + 1] =
          static_cast<std::uint8_t>(ForwardStep(password[i - 2], i - 1, length) ^ tailSalt);
    }
    if (k == bodyCount) values[k] = ForwardStep(password[0], 1, length) ^ leadSalt;
  }
  values[count - 1] = tailSalt;
  // The seal's hash reads whole chunks, and its digits are made for whole rounds of triples.
  static_assert(kSealRound <= kClearBlock);
  std::memset(values + count, 0, kSealRound);
  ChooseTriples(draws, masks, values, count, triples);

  // Four triples a round, which quarters the loop's own steps; each triple's store writes a byte
  // after it, which the next one overwrites, so they go in order. The last four end the line,
  // overlapping the ones before them, whose bytes they write again alike; the zero byte after the
  // last one ends the text.
  const auto four = [&](std::size_t t) {
    WriteTriple(triples[t], out + 3 * t);
    WriteTriple(triples[t + 1], out + 3 * t + 3);
    WriteTriple(triples[t + 2], out + 3 * t + 6);
    WriteTriple(triples[t + 3], out + 3 * t + 9);
  };
  if (count >= 4) {
    for (std::size_t t = 0; t + 4 < count; t += 4)
      four(t);
    four(count - 4);
  } else {
    for (std::size_t t = 0; t < count; ++t)
      WriteTriple(triples[t], out + 3 * t);
  }
  ClearBlocks(values, count);
  ClearBlocks(reinterpret_cast<std::uint8_t*>(triples), 2 * count);
  return 3 * count;
}

namespace {

int DecodeOther(const char* text, std::size_t length, std::uint8_t* out,
                std::size_t outSize) noexcept;

struct Kernels {
  static constexpr std::size_t kFirstsRound = 1;
  static bool ReadWhole(const char* text, std::size_t count, std::uint8_t* out) noexcept {
    return scalar::ReadWhole(text, count, out);
  }
  static int DecodeOther(const char* text, std::size_t length, std::uint8_t* out,
                         std::size_t outSize) noexcept {
    return scalar::DecodeOther(text, length, out, outSize);
  }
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

// The decoding of the texts that ReadWhole does not take, out of line; flatten builds the general
// reading's loops and the unscrambling into it.
__attribute__((noinline, flatten)) int DecodeOther(const char* text, std::size_t length,
                                                   std::uint8_t* out,
                                                   std::size_t outSize) noexcept {
  return DecodeByRule<Kernels>(text, length, out, outSize);
}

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
