// SPDX-License-Identifier: MIT
// The encoder's generator: small, uniform, and fully determined by its seed, so that one seed
// always gives one encoding. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_RANDOM_H
#define PWSCRAMBLE_CODEC_RANDOM_H

#include <cstdint>

namespace pwscramble {

// SplitMix64 (Steele, Lea, Flood): one addition and two multiplies an output, and it passes the
// usual statistical batteries; ample for salts and mask digits. The output mixes the state
// fully, so consecutive seeds give unrelated sequences.
struct RandomSource {
  std::uint64_t state;
};

constexpr std::uint64_t Next64(RandomSource& source) noexcept {
  std::uint64_t z = source.state += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// 64 x 64 -> 128-bit products for the unbiased range reduction; both compilers have the type.
__extension__ using Unsigned128 = unsigned __int128;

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

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_RANDOM_H
