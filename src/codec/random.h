// SPDX-License-Identifier: MIT
// The encoder's generator: small, uniform, and fully determined by its seed, so that one seed
// always gives one encoding. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_RANDOM_H
#define PWSCRAMBLE_CODEC_RANDOM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pwscramble::codec {

// SplitMix64 (Steele, Lea, Flood): one addition and two multiplies an output, and it passes the
// usual statistical batteries; ample for salts and mask digits. The output mixes the state
// fully, so consecutive seeds give unrelated sequences.
struct RandomSource {
  std::uint64_t state;
};

inline constexpr std::uint64_t kSplitMixStep = 0x9E3779B97F4A7C15ull;

constexpr std::uint64_t Next64(RandomSource& source) noexcept {
  std::uint64_t z = source.state += kSplitMixStep;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The next seed of a run of encodings from source: its state. An encoding takes its seed as the
// state of a source of its own, whose first output gives the salts (EncodingDraws), so that the
// encodings of successive seeds get source's successive outputs, the mixing done once, not
// twice (bench/line_instructions.sh counts it).
constexpr std::uint64_t NextSeed(RandomSource& source) noexcept {
  const std::uint64_t seed = source.state;
  source.state += kSplitMixStep;
  return seed;
}

// 7^11, the most base-7 digits that a 32-bit draw holds, and 7^4, the digits a table entry holds.
inline constexpr std::uint32_t kSevenToThe11 = 1977326743u;
inline constexpr std::uint32_t kSevenToThe4 = 2401u;
inline constexpr std::size_t kDigitsADraw = 11;

// The four base-7 digits of every number below 7^4, lowest first, one a byte in memory order.
struct BaseSevenTable {
  std::uint8_t digits[kSevenToThe4][4];
};

constexpr BaseSevenTable MakeBaseSevenTable() noexcept {
  BaseSevenTable table{};
  for (std::uint32_t x = 0; x < kSevenToThe4; ++x)
    for (std::uint32_t d = 0, rest = x; d < 4; ++d, rest /= 7)
      table.digits[x][d] = static_cast<std::uint8_t>(rest % 7);
  return table;
}

inline constexpr BaseSevenTable kBaseSeven = MakeBaseSevenTable();

// The draws of one encoding, in this order: the first output gives both salts (its low byte the
// lead salt, the next byte the tail salt: every byte of a uniform 64-bit output is uniform over
// 0 to 255); after it, every triple in writing order takes one draw from 0 to 6 for its mask
// digit, whether its value needs one or not, so that writing a triple never waits on its value.
// The draws from 0 to 6 come eleven at a time from a 32-bit half of an output, the low half
// first: a half below 2 * 7^11 taken modulo 7^11 is uniform over 0 to 7^11 - 1, and the eleven
// base-7 digits of that, lowest first, are eleven independent uniform draws. A half of 2 * 7^11
// or more (8% of them) is dropped, so that no draw is biased. The digits are read from a table
// four at a time, so that one output of SplitMix64 serves up to 22 draws where it served one.
class EncodingDraws {
 public:
  explicit constexpr EncodingDraws(std::uint64_t seed) noexcept : source_{seed} {
    const std::uint64_t first = Next64(source_);
    leadSalt_ = static_cast<std::uint8_t>(first);
    tailSalt_ = static_cast<std::uint8_t>(first >> 8);
  }

  constexpr std::uint8_t LeadSalt() const noexcept { return leadSalt_; }
  constexpr std::uint8_t TailSalt() const noexcept { return tailSalt_; }

  // The draws of the mask digits of count triples, at out; out has room for count rounded up to
  // a multiple of 11, which are all written. Called once an encoding. Both halves of an output
  // are taken in one round, the low one first, so that no half waits in the object between
  // rounds.
  void Digits(std::uint8_t* out, std::size_t count) noexcept {
    std::uint8_t* next = out;
    std::uint8_t* const end = out + count;
    while (next < end) {
      const std::uint64_t output = Next64(source_);
      next = Eleven(static_cast<std::uint32_t>(output), next);
      if (next < end) next = Eleven(static_cast<std::uint32_t>(output >> 32), next);
    }
  }

 private:
  // Writes the eleven draws of a half below 2 * 7^11 at out and returns the place after them;
  // returns out, having written nothing that counts, for a half that is dropped.
  static std::uint8_t* Eleven(std::uint32_t pool, std::uint8_t* out) noexcept {
    const bool kept = pool < 2 * kSevenToThe11;
    if (pool >= kSevenToThe11) pool -= kSevenToThe11;
    const std::uint32_t low = pool % kSevenToThe4;
    const std::uint32_t rest = pool / kSevenToThe4;
    std::memcpy(out, kBaseSeven.digits[low], 4);
    std::memcpy(out + 4, kBaseSeven.digits[rest % kSevenToThe4], 4);
    // The top three digits: what is left is below 7^3 for a half that is kept; a dropped one's
    // index is kept within the table, and its digits are overwritten.
    std::memcpy(out + 8, kBaseSeven.digits[(rest / kSevenToThe4) % kSevenToThe4], 3);
    return kept ? out + kDigitsADraw : out;
  }

  RandomSource source_;
  std::uint8_t leadSalt_ = 0;
  std::uint8_t tailSalt_ = 0;
};

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_RANDOM_H
