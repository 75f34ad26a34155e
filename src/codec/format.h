// SPDX-License-Identifier: MIT
// The encoded-text format, all of it that the code holds as data: its sizes, the scramble table
// and each position's step derived from it, the triples' digits, the digit values every reader
// of digits takes, and the seal's rule. man/pwscramble.5 states the same for other
// implementations. Internal to the codec; the platform layer takes its digit values.
#ifndef PWSCRAMBLE_CODEC_FORMAT_H
#define PWSCRAMBLE_CODEC_FORMAT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pwscramble::codec {

// 0 to 9 for the characters '0' to '9', -1 for any other byte value.
constexpr int DecimalDigitValue(unsigned char c) noexcept {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

// 0 to 15 for '0' to '9', 'A' to 'F' and 'a' to 'f', -1 for any other byte value.
constexpr int HexDigitValue(unsigned char c) noexcept {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return DecimalDigitValue(c);
}

// Longest text the decoder reads: 256 body triples and the two salts.
inline constexpr std::size_t kMaxEncodedDigits = 774;

// Longest password that survives the round trip; a 255-byte one is encoded as its salts alone.
inline constexpr std::size_t kMaxEncodablePassword = 254;

// Digits that the encoder writes for a password of the given length (0 to 255), not counting
// the terminating zero: 3 * (length + 3), and 6 for 255, which has no body.
constexpr std::size_t EncodedLength(std::size_t passwordLength) noexcept {
  return passwordLength >= 255 ? 6 : 3 * (passwordLength + 3);
}

// The scramble table.
//
// LengthMixRule: positions i (1-based) with i % period == residue get the length XORed in.
struct LengthMixRuleForm {
  std::uint8_t period;
  std::uint8_t residue;
};
// A rule of the rotation schedule: it matches the positions that are multiples of divisor
// (divisor 1 matches every position) and rotates by amount bits (1 to 7) in its direction.
enum class RotationDirection : std::uint8_t { kLeft, kRight };
struct RotationRule {
  std::uint8_t divisor;
  RotationDirection direction;
  std::uint8_t amount;
};
inline constexpr std::size_t kRotationRuleCount = 7;

inline constexpr LengthMixRuleForm LengthMixRule = {3, 2};
// The first rule that matches a position is its rule; the last one matches every position.
inline constexpr RotationRule RotationSchedule[kRotationRuleCount] = {
    {7, RotationDirection::kLeft, 3}, {5, RotationDirection::kRight, 5},
    {3, RotationDirection::kLeft, 2}, {11, RotationDirection::kRight, 3},
    {2, RotationDirection::kLeft, 1}, {13, RotationDirection::kRight, 6},
    {1, RotationDirection::kLeft, 4},
};

// What the scramble and its step table rely on: every rule but the last has a divisor above 1,
// the last one matches every position, each rotates by 1 to 7 bits, and the length mix selects
// one residue of its period.
constexpr bool ScrambleTableHolds() noexcept {
  if (LengthMixRule.period == 0 || LengthMixRule.residue >= LengthMixRule.period) return false;
  if (RotationSchedule[kRotationRuleCount - 1].divisor != 1) return false;
  for (std::size_t r = 0; r < kRotationRuleCount; ++r) {
    const RotationRule& rule = RotationSchedule[r];
    if (rule.amount < 1 || rule.amount > 7) return false;
    if (r + 1 < kRotationRuleCount && rule.divisor < 2) return false;
  }
  // No rule is shadowed by the ones before it: each is the first match of some position.
  for (std::size_t r = 0; r < kRotationRuleCount; ++r) {
    bool used = false;
    for (std::size_t i = 1; i <= 255 && !used; ++i) {
      std::size_t first = 0;
      while (i % RotationSchedule[first].divisor != 0)
        ++first;
      used = first == r;
    }
    if (!used) return false;
  }
  return true;
}
static_assert(ScrambleTableHolds());

// Each position's step, derived once from the scramble table: the mask that mixes the length in
// (0xFF where it is, 0 elsewhere), and the rotation as its amount k and as a multiplier: a byte
// times 2^k holds the byte rotated left by k in its two bytes OR-ed together, which the vector
// implementations compute 16 bytes at a time. A table, since testing the seven rules at every
// byte cost more than the rest of the round trip (bench/codec_instructions.sh measures it).
struct StepTable {
  std::uint8_t mixMask[256];
  std::uint16_t forward[256];  // 2^k for the rule's rotation, taken as a rotation left by k
  std::uint16_t inverse[256];  // 2^(8 - k), the rotation back
  std::uint8_t left[256];      // k itself, for the scalar steps
};

constexpr StepTable MakeStepTable() noexcept {
  StepTable table{};
  for (std::size_t i = 1; i < 256; ++i) {
    std::size_t r = 0;
    while (r + 1 < kRotationRuleCount && i % RotationSchedule[r].divisor != 0)
      ++r;
    const RotationRule& rule = RotationSchedule[r];
    const unsigned left =
        rule.direction == RotationDirection::kLeft ? rule.amount : 8u - rule.amount;
    table.mixMask[i] = i % LengthMixRule.period == LengthMixRule.residue ? 0xFF : 0;
    table.forward[i] = static_cast<std::uint16_t>(1u << left);
    table.inverse[i] = static_cast<std::uint16_t>(1u << (8 - left));
    table.left[i] = static_cast<std::uint8_t>(left);
  }
  return table;
}

inline constexpr StepTable kSteps = MakeStepTable();

constexpr std::uint8_t RotateBy(unsigned byte, unsigned factor) noexcept {
  const unsigned product = byte * factor;
  return static_cast<std::uint8_t>(product | (product >> 8));
}

// The forward step of position i (1 to 255) in a text of length n. It rotates with std::rotl,
// which compilers make the processor's rotation where there is one, and the inverse step with
// the multiply; each the way that took fewer instructions on x86-64 (callgrind of the programs
// on the scalar implementation).
constexpr std::uint8_t ForwardStep(std::uint8_t byte, std::size_t i, std::uint8_t n) noexcept {
  return std::rotl(static_cast<std::uint8_t>(byte ^ (n & kSteps.mixMask[i])), kSteps.left[i]);
}

// The inverse step of position i in a text of length n: the rotation back, then the length mix.
constexpr std::uint8_t InverseStep(std::uint8_t byte, std::size_t i, std::uint8_t n) noexcept {
  return static_cast<std::uint8_t>(RotateBy(byte, kSteps.inverse[i]) ^ (n & kSteps.mixMask[i]));
}

// The four bytes that the triple of each value takes with each mask digit's draw (0 to 6; 7, never
// drawn, as 0), at TripleIndex of the two: its three digits, the first of them the mask digit
// 3 + draw for a value below 100, and a zero byte, which the next triple overwrites. One load a
// triple, where the digits and the mask digit apart took a load and an OR more (callgrind of
// pwscramble-encode on the scalar implementation).
struct TripleTable {
  char words[256 * 8][4];
};

constexpr std::uint16_t TripleIndex(std::uint8_t value, std::uint8_t draw) noexcept {
  return static_cast<std::uint16_t>(value * 8u + draw);
}

constexpr TripleTable MakeTripleTable() noexcept {
  TripleTable table{};
  for (unsigned v = 0; v < 256; ++v) {
    for (unsigned draw = 0; draw < 8; ++draw) {
      char* const word =
          table.words[TripleIndex(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(draw))];
      word[0] = static_cast<char>('0' + (v >= 100 ? v / 100 : draw < 7 ? 3 + draw : 3));
      word[1] = static_cast<char>('0' + v / 10 % 10);
      word[2] = static_cast<char>('0' + v % 10);
      word[3] = '\0';
    }
  }
  return table;
}

inline constexpr TripleTable kTriples = MakeTripleTable();

// Writes the triple at TripleIndex index at out, and a zero byte after it, which the next triple
// overwrites.
inline char* WriteTriple(std::uint16_t index, char* out) noexcept {
  std::memcpy(out, kTriples.words[index], 4);
  return out + 3;
}

// The seal of a line: mask digits chosen from the line's own values, so that a damaged digit
// changes what they must be. A 64-bit hash of the values of the T triples and of T gives a 32-bit
// key, and each triple's digit comes from a 32-bit mix of the key and the triple's number alone,
// so that the digits of many triples are made at once in vector registers.
//
// The hash of the values of a line's triples, fed eight values at a time as a little-endian
// 64-bit chunk, the last chunk padded with zero bytes. Each step is a bijection of the state for
// a fixed chunk and injective in the chunk for a fixed state, so that a change of any one chunk
// always changes the hash.
class SealHash {
 public:
  explicit constexpr SealHash(std::size_t triples) noexcept
      : state_(0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(triples)) {}

  constexpr void Chunk(std::uint64_t chunk) noexcept {
    state_ = (state_ ^ chunk) * 0xFF51AFD7ED558CCDull;
    state_ ^= state_ >> 29;
  }

  // SplitMix64's finaliser of the state, which spreads every bit of it over the whole hash.
  constexpr std::uint64_t Value() const noexcept {
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The little-endian 64-bit chunk of the 8 values at values.
inline std::uint64_t SealChunkAt(const std::uint8_t* values) noexcept {
  std::uint64_t chunk;
  std::memcpy(&chunk, values, 8);
  if constexpr (std::endian::native == std::endian::big) chunk = __builtin_bswap64(chunk);
  return chunk;
}

// The seal's hash of count values at values, after which 7 bytes are zero and read: every chunk
// is one load. Two chunks a round, which tests the end once for both.
inline std::uint64_t SealHashOfPadded(const std::uint8_t* values, std::size_t count) noexcept {
  SealHash hash(count);
  std::size_t t = 0;
  for (; t + 8 < count; t += 16) {
    hash.Chunk(SealChunkAt(values + t));
    hash.Chunk(SealChunkAt(values + t + 8));
  }
  if (t < count) hash.Chunk(SealChunkAt(values + t));
  return hash.Value();
}

// The stream's 32-bit key: the two halves of the hash XORed together.
constexpr std::uint32_t SealKey(std::uint64_t hash) noexcept {
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The step between the stream's inputs of neighbouring triples: 2^32 over the golden ratio.
inline constexpr std::uint32_t kSealStep = 0x9E3779B9u;

// SealMix's two multipliers.
inline constexpr std::uint32_t kSealMultiplier1 = 0x85EBCA6Bu;
inline constexpr std::uint32_t kSealMultiplier2 = 0xC2B2AE35u;

// MurmurHash3's 32-bit finaliser, a bijection that spreads every bit of x over the result. Its
// two multiplies are 32-bit ones, which the vector implementations make for eight triples at a
// time.
constexpr std::uint32_t SealMix(std::uint32_t x) noexcept {
  x ^= x >> 16;
  x *= kSealMultiplier1;
  x ^= x >> 13;
  x *= kSealMultiplier2;
  return x ^ (x >> 16);
}

// The digit, 0 to 6, that a mixed input gives: the share of 2^16 that its top 16 bits are, times
// 7, which a vector implementation computes as one 16-bit multiply.
constexpr std::uint8_t SealDigit(std::uint32_t mixed) noexcept {
  return static_cast<std::uint8_t>(((mixed >> 16) * 7) >> 16);
}

// The digit (0 to 6) of triple t, counted from 1, of a line of key k: SealDigit of SealMix of
// k + t * kSealStep.
constexpr std::uint8_t SealDigitOf(std::uint32_t key, std::size_t t) noexcept {
  return SealDigit(SealMix(key + static_cast<std::uint32_t>(t) * kSealStep));
}

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_FORMAT_H
