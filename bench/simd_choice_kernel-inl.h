// SPDX-License-Identifier: MIT
// The decoder's triple-reading kernel (ReadTriplesAvx2 in src/codec/vector_avx2.cpp) written
// with Highway, for bench/simd_choice.cpp to time beside the library's own. The same algorithm,
// step for step: two groups of 16 triples at any two places, one a 128-bit block, validated
// with a clamp, gathered with byte shuffles, valued with byte additions, the first characters
// above '2' rewritten to '0'; what is shorter than a group goes to the library's scalar loop.
// On a 128-bit target the two groups are two vectors. Included once for each Highway target
// (the include guard follows HWY_TARGET_TOGGLE), in pwscramble_bench::{anonymous}::HWY_NAMESPACE:
// each translation unit that includes it has its own copies, compiled for its own targets.
#if defined(PWSCRAMBLE_BENCH_SIMD_CHOICE_KERNEL_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef PWSCRAMBLE_BENCH_SIMD_CHOICE_KERNEL_INL_H
#undef PWSCRAMBLE_BENCH_SIMD_CHOICE_KERNEL_INL_H
#else
#define PWSCRAMBLE_BENCH_SIMD_CHOICE_KERNEL_INL_H
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "codec/paths.h"

#ifndef PWSCRAMBLE_BENCH_SIMD_CHOICE_TABLES
#define PWSCRAMBLE_BENCH_SIMD_CHOICE_TABLES
namespace pwscramble_bench {

// The library's shuffles (vector_avx2.cpp keeps them to itself): the shuffle that gathers
// component c (0 the first character, 1 the tens, 2 the units) of the 16 triples of a group from
// its q-th 16 bytes, 0x80 clearing a byte; 0xFF where part q holds a first character; the
// highest byte of the encoder's form at each place.
struct Shuffles {
  std::uint8_t gather[3][3][16];  // [component][part]
  std::uint8_t firstChar[3][16];
  std::uint8_t highest[3][16];
  std::uint8_t hundreds[16];   // a first character's hundreds by its digit, 0 from 3 on
  std::uint8_t upperHalf[16];  // 0xFF above the 8 bytes of a half part
};

constexpr Shuffles MakeShuffles() noexcept {
  Shuffles s{};
  for (unsigned q = 0; q < 3; ++q) {
    for (unsigned j = 0; j < 16; ++j) {
      const unsigned p = 16 * q + j;
      s.firstChar[q][j] = p % 3 == 0 ? 0xFF : 0;
      s.highest[q][j] = p % 3 == 0 ? 0xFF : '9';
      for (unsigned c = 0; c < 3; ++c) {
        const unsigned from = 3 * j + c;
        s.gather[c][q][j] =
            from >= 16 * q && from < 16 * q + 16 ? static_cast<std::uint8_t>(from - 16 * q) : 0x80;
      }
    }
  }
  s.hundreds[1] = 100;
  s.hundreds[2] = 200;
  for (unsigned j = 8; j < 16; ++j)
    s.upperHalf[j] = 0xFF;
  return s;
}

inline constexpr Shuffles kShuffles = MakeShuffles();

}  // namespace pwscramble_bench
#endif  // PWSCRAMBLE_BENCH_SIMD_CHOICE_TABLES

HWY_BEFORE_NAMESPACE();
namespace pwscramble_bench {
namespace {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// Highway's baseline here: one lane a vector and no byte shuffles, so the library's scalar loop.
[[maybe_unused]] std::size_t ReadTriples(char* text, std::size_t count, std::uint8_t* out) {
  return pwscramble::ReadTriplesScalar(text, count, out);
}
#else
constexpr std::size_t kGroup = 16;  // triples a block: 48 bytes, three 16-byte parts

// Up to two blocks; a vector holds kPerVector groups and a pair of groups takes kVectors of them.
using D = hn::CappedTag<std::uint8_t, 32>;
using V = hn::Vec<D>;
constexpr std::size_t kPerVector = hn::MaxLanes(D()) / 16;
constexpr std::size_t kVectors = 2 / kPerVector;
static_assert(kPerVector == 1 || kPerVector == 2, "a target of 128 or 256 bits a vector");

// 16 bytes at p, or 8 and zeros above them.
template <bool kHalf, class D16>
HWY_INLINE hn::Vec<D16> LoadBlock(D16 d16, const std::uint8_t* p) {
  if constexpr (kHalf) {
    return hn::ZeroExtendVector(d16, hn::LoadU(hn::Half<D16>(), p));
  } else {
    return hn::LoadU(d16, p);
  }
}

template <bool kHalf, class D16>
HWY_INLINE void StoreBlock(D16 d16, hn::Vec<D16> v, std::uint8_t* p) {
  if constexpr (kHalf) {
    const hn::Half<D16> d8;
    hn::StoreU(hn::LowerHalf(d8, v), d8, p);
  } else {
    hn::StoreU(v, d16, p);
  }
}

// The bytes at at[0] in the first block and, on a 256-bit target, those at at[1] in the second.
template <bool kHalf>
HWY_INLINE V Load(const std::uint8_t* const* at) {
  if constexpr (kPerVector == 1) {
    return LoadBlock<kHalf>(D(), at[0]);
  } else {
    const hn::Half<D> d16;
    return hn::Combine(D(), LoadBlock<kHalf>(d16, at[1]), LoadBlock<kHalf>(d16, at[0]));
  }
}

template <bool kHalf>
HWY_INLINE void Store(V v, std::uint8_t* const* at) {
  if constexpr (kPerVector == 1) {
    StoreBlock<kHalf>(D(), v, at[0]);
  } else {
    const hn::Half<D> d16;
    StoreBlock<kHalf>(d16, hn::LowerHalf(d16, v), at[0]);
    StoreBlock<kHalf>(d16, hn::UpperHalf(d16, v), at[1]);
  }
}

HWY_INLINE V TimesTen(V x) {
  const V two = hn::Add(x, x);
  const V eight = hn::Add(hn::Add(two, two), hn::Add(two, two));
  return hn::Add(eight, two);
}

// The groups of kTriples (16 or 8) triples at a and b (which may overlap) when all of them are
// in the encoder's form: their bytes to outA and outB, their first characters above '2'
// rewritten to '0'. Writes nothing and returns false otherwise.
// Left to the compiler to inline or not, as the library's ReadGroups is.
template <unsigned kTriples>
bool ReadGroups(char* a, char* b, std::uint8_t* outA, std::uint8_t* outB) {
  std::uint8_t* const text[2] = {reinterpret_cast<std::uint8_t*>(a),
                                 reinterpret_cast<std::uint8_t*>(b)};
  std::uint8_t* const out[2] = {outA, outB};
  constexpr unsigned kParts = kTriples == 16 ? 3 : 2;
  constexpr bool kLastHalf = kTriples == 8;
  const D d;
  V part[kVectors][kParts];
  auto valid = hn::MaskFromVec(hn::Set(d, 0xFF));
  for (std::size_t i = 0; i < kVectors; ++i) {
    std::uint8_t* const* const at = text + kPerVector * i;
    for (unsigned q = 0; q < kParts; ++q) {
      const bool half = kLastHalf && q + 1 == kParts;
      const std::uint8_t* const from[2] = {at[0] + 16 * q, at[kPerVector - 1] + 16 * q};
      part[i][q] = half ? Load<true>(from) : Load<false>(from);
      auto inForm = hn::Eq(
          hn::Min(hn::Max(part[i][q], hn::Set(d, '0')), hn::LoadDup128(d, kShuffles.highest[q])),
          part[i][q]);
      if (half) inForm = hn::Or(inForm, hn::MaskFromVec(hn::LoadDup128(d, kShuffles.upperHalf)));
      valid = hn::And(valid, inForm);
    }
  }
  if (!hn::AllTrue(d, valid)) return false;

  for (std::size_t i = 0; i < kVectors; ++i) {
    std::uint8_t* const* const at = text + kPerVector * i;
    V component[3];
    for (unsigned c = 0; c < 3; ++c) {
      V gathered = hn::Zero(d);
      for (unsigned q = 0; q < kParts; ++q)
        gathered = hn::Or(gathered, hn::TableLookupBytesOr0(
                                        part[i][q], hn::LoadDup128(d, kShuffles.gather[c][q])));
      component[c] = hn::Sub(gathered, hn::Set(d, '0'));
    }
    const V hundreds = hn::TableLookupBytes(hn::LoadDup128(d, kShuffles.hundreds),
                                            hn::Min(component[0], hn::Set(d, 3)));
    const V values = hn::Add(hn::Add(hundreds, TimesTen(component[1])), component[2]);
    if constexpr (kLastHalf) {
      Store<true>(values, out + kPerVector * i);
    } else {
      Store<false>(values, out + kPerVector * i);
    }

    for (unsigned q = 0; q < kParts; ++q) {
      const auto above2 = hn::And(hn::MaskFromVec(hn::LoadDup128(d, kShuffles.firstChar[q])),
                                  hn::Eq(hn::Max(part[i][q], hn::Set(d, '3')), part[i][q]));
      const V rewritten = hn::IfThenElse(above2, hn::Set(d, '0'), part[i][q]);
      std::uint8_t* const to[2] = {at[0] + 16 * q, at[kPerVector - 1] + 16 * q};
      if (kLastHalf && q + 1 == kParts) {
        Store<true>(rewritten, to);
      } else {
        Store<false>(rewritten, to);
      }
    }
  }
  return true;
}

// ReadTriplesAvx2's loop: pairs of groups, then the last one or two groups ending with the last
// triple, then the scalar loop for what remains or fails. Maybe unused: a file that calls one
// target's copy leaves the other targets' unused.
[[maybe_unused]] std::size_t ReadTriples(char* text, std::size_t count, std::uint8_t* out) {
  std::size_t k = 0;
  for (; count - k >= 2 * kGroup; k += 2 * kGroup) {
    char* const a = text + 3 * k;
    if (!ReadGroups<kGroup>(a, a + 3 * kGroup, out + k, out + k + kGroup))
      return k + pwscramble::ReadTriplesScalar(text + 3 * k, count - k, out + k);
  }
  if (k == count) return count;
  if (count >= kGroup && count - k > kGroup / 2) {
    const std::size_t last = count - kGroup;
    const std::size_t first = count - k > kGroup ? k : last;
    if (ReadGroups<kGroup>(text + 3 * first, text + 3 * last, out + first, out + last))
      return count;
  } else if (count >= kGroup / 2) {
    const std::size_t last = count - kGroup / 2;
    const std::size_t first = count - k > kGroup / 2 ? k : last;
    if (ReadGroups<kGroup / 2>(text + 3 * first, text + 3 * last, out + first, out + last))
      return count;
  }
  return k + pwscramble::ReadTriplesScalar(text + 3 * k, count - k, out + k);
}
#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace
}  // namespace pwscramble_bench
HWY_AFTER_NAMESPACE();

#endif  // include guard
