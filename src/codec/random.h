// The encoder's random source: small, fast, uniform, and fully determined by its seed, so that
// one millisecond count always gives one encoding. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_RANDOM_H
#define PWSCRAMBLE_CODEC_RANDOM_H

#include <cstdint>

namespace pwscramble {

// PCG32 (O'Neill): a 64-bit linear congruential step and a permuted 32-bit output; one
// multiply a draw, and it passes the usual statistical batteries. Ample for salts and mask digits.
struct RandomSource {
  std::uint64_t state;
};

inline constexpr std::uint64_t kPcgMultiplier = 6364136223846793005ull;
inline constexpr std::uint64_t kPcgIncrement = 1442695040888963407ull;

constexpr std::uint32_t Next32(RandomSource& source) noexcept {
  const std::uint64_t old = source.state;
  source.state = old * kPcgMultiplier + kPcgIncrement;
  const auto shifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rotation = static_cast<std::uint32_t>(old >> 59);
  return (shifted >> rotation) | (shifted << ((0u - rotation) & 31u));
}

// Seeds as PCG32's reference does, so that nearby seeds start far apart in the sequence.
constexpr void Reseed(RandomSource& source, std::uint32_t seed) noexcept {
  source.state = 0;
  Next32(source);
  source.state += seed;
  Next32(source);
}

// A uniform integer from 0 to bound - 1 (bound 1 to 2^32 - 1), without the bias of a plain
// modulo: Lemire's multiply-and-reject, which almost never draws twice.
constexpr std::uint32_t RandomBelow(RandomSource& source, std::uint32_t bound) noexcept {
  std::uint64_t product = static_cast<std::uint64_t>(Next32(source)) * bound;
  auto low = static_cast<std::uint32_t>(product);
  if (low < bound) {
    const std::uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      product = static_cast<std::uint64_t>(Next32(source)) * bound;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<std::uint32_t>(product >> 32);
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_RANDOM_H
