// The encoder's random source: small, fast, uniform, and fully determined by its seed, so that
// one millisecond count always gives one encoding. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_RANDOM_H
#define PWSCRAMBLE_CODEC_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace pwscramble {

// 64 x 64 -> 128-bit products for the unbiased range reductions; both compilers have the type.
__extension__ using Unsigned128 = unsigned __int128;

// Mask digits (0 to 6) cut from one 64-bit output: 7^21 < 2^64, and 2^64 mod 7^21 is under
// 0.1% of 2^64, so a batch is almost never drawn again.
inline constexpr unsigned kDigitsPerBatch = 21;

constexpr std::uint64_t PowerOfSeven(unsigned exponent) noexcept {
  std::uint64_t power = 1;
  for (unsigned i = 0; i < exponent; ++i)
    power *= 7;
  return power;
}

// SplitMix64 (Steele, Lea, Flood): one addition and two multiplies an output, and it passes
// the usual statistical batteries; ample for salts and mask digits. batch holds what is left of
// the output that the mask digits are cut from, good for digitsLeft more of them.
struct RandomSource {
  std::uint64_t state;
  std::uint64_t batch;
  unsigned digitsLeft;
};

constexpr std::uint64_t Next64(RandomSource& source) noexcept {
  std::uint64_t z = source.state += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The output mixes the state fully, so consecutive seeds give unrelated sequences.
constexpr void Reseed(RandomSource& source, std::uint32_t seed) noexcept {
  source.state = seed;
  source.batch = 0;
  source.digitsLeft = 0;
}

// A uniform integer from 0 to bound - 1 (bound 1 to 2^32 - 1), without the bias of a plain
// modulo: Lemire's multiply-and-reject, which almost never draws twice.
constexpr std::uint32_t RandomBelow(RandomSource& source, std::uint32_t bound) noexcept {
  Unsigned128 product = static_cast<Unsigned128>(Next64(source)) * bound;
  if (static_cast<std::uint64_t>(product) < bound) {
    const std::uint64_t threshold = (0ull - bound) % bound;
    while (static_cast<std::uint64_t>(product) < threshold)
      product = static_cast<Unsigned128>(Next64(source)) * bound;
  }
  return static_cast<std::uint32_t>(product >> 64);
}

// A new output for the mask digits. Multiplying an output x by 7 again and again yields the
// base-7 digits of floor(x * 7^21 / 2^64), highest first, and what is left after 21 of them is
// (x * 7^21) mod 2^64. An output is taken only when that rest passes Lemire's rejection test
// for the bound 7^21, which makes all 21 digits exactly uniform and independent.
constexpr void NewDigitBatch(RandomSource& source) noexcept {
  constexpr std::uint64_t kBatchBound = PowerOfSeven(kDigitsPerBatch);
  constexpr std::uint64_t kThreshold = (0ull - kBatchBound) % kBatchBound;
  do
    source.batch = Next64(source);
  while (source.batch * kBatchBound < kThreshold);  // the product modulo 2^64
  source.digitsLeft = kDigitsPerBatch;
}

// The next digit of the batch: the high half of batch * 7, whose low half is the rest.
constexpr std::uint8_t CutDigit(std::uint64_t& batch) noexcept {
  const Unsigned128 product = static_cast<Unsigned128>(batch) * 7u;
  batch = static_cast<std::uint64_t>(product);
  return static_cast<std::uint8_t>(product >> 64);
}

// A uniform integer from 0 to 6.
constexpr std::uint8_t RandomDigit(RandomSource& source) noexcept {
  if (source.digitsLeft == 0) NewDigitBatch(source);
  --source.digitsLeft;
  return CutDigit(source.batch);
}

// count draws from 0 to 6 into out, in order: the same draws as count calls of RandomDigit,
// cut a batch at a time.
constexpr void DrawDigits(RandomSource& source, std::uint8_t* out, std::size_t count) noexcept {
  RandomSource local = source;  // in registers: stores to out may not alias it
  while (count > 0) {
    if (local.digitsLeft == 0) NewDigitBatch(local);
    const unsigned take =
        count < local.digitsLeft ? static_cast<unsigned>(count) : local.digitsLeft;
    for (unsigned i = 0; i < take; ++i)
      out[i] = CutDigit(local.batch);
    local.digitsLeft -= take;
    out += take;
    count -= take;
  }
  source = local;
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_RANDOM_H
