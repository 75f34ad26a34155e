// SPDX-License-Identifier: MIT
// The implementation for x86-64 processors with SSE4.1 (and SSSE3's byte shuffle) but no AVX2,
// built with a target attribute so that the rest of the library runs on any x86-64 processor:
// the layer of operations under the vector loops (kernels.h), where a pair of 128-bit
// registers holds the two groups of 16 triples that AVX2 holds in the lanes of one.
#include "codec/arch/dispatch.h"

#if PWSCRAMBLE_HAVE_X86_TARGETS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define PWSCRAMBLE_VECTOR_TARGET __attribute__((target("sse4.1")))
#define PWSCRAMBLE_VECTOR_NAMESPACE sse41

namespace pwscramble::codec::sse41 {

namespace {

struct Vec {
  __m128i low;
  __m128i high;
};

PWSCRAMBLE_VECTOR_TARGET inline Vec Load2(const void* a, const void* b) {
  return {_mm_loadu_si128(static_cast<const __m128i*>(a)),
          _mm_loadu_si128(static_cast<const __m128i*>(b))};
}

PWSCRAMBLE_VECTOR_TARGET inline void Store2(void* a, void* b, Vec v) {
  _mm_storeu_si128(static_cast<__m128i*>(a), v.low);
  _mm_storeu_si128(static_cast<__m128i*>(b), v.high);
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Load2Half(const void* a, const void* b) {
  return {_mm_loadl_epi64(static_cast<const __m128i*>(a)),
          _mm_loadl_epi64(static_cast<const __m128i*>(b))};
}

PWSCRAMBLE_VECTOR_TARGET inline void Store2Half(void* a, void* b, Vec v) {
  _mm_storel_epi64(static_cast<__m128i*>(a), v.low);
  _mm_storel_epi64(static_cast<__m128i*>(b), v.high);
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Zero() {
  return {_mm_setzero_si128(), _mm_setzero_si128()};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat(std::uint8_t byte) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(byte));
  return {v, v};
}
// Made from a 32-bit word, which keeps a multiply by a constant one instruction rather than
// shifts and adds.
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat16(std::uint16_t word) {
  const __m128i v = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(word * 0x10001u)), 0);
  return {v, v};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat16Lanes(std::uint16_t low, std::uint16_t high) {
  return {_mm_set1_epi16(static_cast<short>(low)), _mm_set1_epi16(static_cast<short>(high))};
}
// A constant, which the compiler keeps whole rather than loading a half and copying it.
template <char... kBytes>
PWSCRAMBLE_VECTOR_TARGET inline Vec Repeat() {
  static_assert(sizeof...(kBytes) == 16);
  const __m128i v = _mm_setr_epi8(kBytes...);
  return {v, v};
}
// The first 16 bytes, once: both lanes are the same register.
PWSCRAMBLE_VECTOR_TARGET inline Vec LoadTwice(const std::uint8_t* twice) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(twice));
  return {v, v};
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Add(Vec a, Vec b) {
  return {_mm_add_epi8(a.low, b.low), _mm_add_epi8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Sub(Vec a, Vec b) {
  return {_mm_sub_epi8(a.low, b.low), _mm_sub_epi8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec SubSatU(Vec a, Vec b) {
  return {_mm_subs_epu8(a.low, b.low), _mm_subs_epu8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MinU(Vec a, Vec b) {
  return {_mm_min_epu8(a.low, b.low), _mm_min_epu8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MaxU(Vec a, Vec b) {
  return {_mm_max_epu8(a.low, b.low), _mm_max_epu8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec CmpEq(Vec a, Vec b) {
  return {_mm_cmpeq_epi8(a.low, b.low), _mm_cmpeq_epi8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec And(Vec a, Vec b) {
  return {_mm_and_si128(a.low, b.low), _mm_and_si128(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Or(Vec a, Vec b) {
  return {_mm_or_si128(a.low, b.low), _mm_or_si128(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Shuffle(Vec v, Vec indices) {
  return {_mm_shuffle_epi8(v.low, indices.low), _mm_shuffle_epi8(v.high, indices.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Blend(Vec a, Vec b, Vec mask) {
  return {_mm_blendv_epi8(a.low, b.low, mask.low), _mm_blendv_epi8(a.high, b.high, mask.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline bool AllSet(Vec v) {
  return _mm_movemask_epi8(_mm_and_si128(v.low, v.high)) == 0xFFFF;
}
PWSCRAMBLE_VECTOR_TARGET inline bool AnySet(Vec v) {
  const __m128i either = _mm_or_si128(v.low, v.high);
  return _mm_testz_si128(either, either) == 0;
}

PWSCRAMBLE_VECTOR_TARGET inline Vec MulHiU16(Vec a, Vec b) {
  return {_mm_mulhi_epu16(a.low, b.low), _mm_mulhi_epu16(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec ShiftRight8(Vec v) {
  return {_mm_srli_epi16(v.low, 8), _mm_srli_epi16(v.high, 8)};
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Splat32(std::uint32_t word) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(word));
  return {v, v};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Add32(Vec a, Vec b) {
  return {_mm_add_epi32(a.low, b.low), _mm_add_epi32(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MulLo32(Vec a, Vec b) {
  return {_mm_mullo_epi32(a.low, b.low), _mm_mullo_epi32(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Xor(Vec a, Vec b) {
  return {_mm_xor_si128(a.low, b.low), _mm_xor_si128(a.high, b.high)};
}
template <int kBits>
PWSCRAMBLE_VECTOR_TARGET inline Vec ShiftRight32(Vec v) {
  return {_mm_srli_epi32(v.low, kBits), _mm_srli_epi32(v.high, kBits)};
}
template <std::uint32_t... kWords>
PWSCRAMBLE_VECTOR_TARGET inline Vec Repeat32() {
  static_assert(sizeof...(kWords) == 4);
  const __m128i v = _mm_setr_epi32(static_cast<int>(kWords)...);
  return {v, v};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat32Lanes(std::uint32_t low, std::uint32_t high) {
  return {_mm_set1_epi32(static_cast<int>(low)), _mm_set1_epi32(static_cast<int>(high))};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec HighHalves(Vec a, Vec b) {
  return {_mm_blend_epi16(_mm_srli_epi32(a.low, 16), b.low, 0xAA),
          _mm_blend_epi16(_mm_srli_epi32(a.high, 16), b.high, 0xAA)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Pack16(Vec a, Vec b) {
  return {_mm_packus_epi16(a.low, b.low), _mm_packus_epi16(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec InterleaveLow(Vec a, Vec b) {
  return {_mm_unpacklo_epi8(a.low, b.low), _mm_unpacklo_epi8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec InterleaveHigh(Vec a, Vec b) {
  return {_mm_unpackhi_epi8(a.low, b.low), _mm_unpackhi_epi8(a.high, b.high)};
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MulLo16(Vec a, Vec b) {
  return {_mm_mullo_epi16(a.low, b.low), _mm_mullo_epi16(a.high, b.high)};
}

PWSCRAMBLE_VECTOR_TARGET inline __m128i Low(Vec v) {
  return v.low;
}
PWSCRAMBLE_VECTOR_TARGET inline __m128i High(Vec v) {
  return v.high;
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Lanes(__m128i low, __m128i high) {
  return {low, high};
}

// Two 16-byte stores: the unscrambling's loads that cross from one into the other wait for both.
PWSCRAMBLE_VECTOR_TARGET inline void StoreJoined(std::uint8_t* out, Vec v,
                                                 const std::uint8_t* shuffle) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v.low);
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(out + 16),
      _mm_shuffle_epi8(v.high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle + 16))));
}

// The 16 bytes widened to 16 bits in two registers of 8.
PWSCRAMBLE_VECTOR_TARGET inline __m128i RotateBytes(__m128i bytes, const std::uint16_t* factors) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i low = _mm_mullo_epi16(_mm_cvtepu8_epi16(bytes),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors)));
  const __m128i high =
      _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, _mm_setzero_si128()),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + 8)));
  return _mm_packus_epi16(_mm_and_si128(_mm_or_si128(low, _mm_srli_epi16(low, 8)), lowByte),
                          _mm_and_si128(_mm_or_si128(high, _mm_srli_epi16(high, 8)), lowByte));
}

// The 16 products in two registers of 8, the high bytes of each gathered reversed into the
// half of the result that they take.
PWSCRAMBLE_VECTOR_TARGET inline __m128i HighBytesReversed(__m128i bytes,
                                                          const std::uint16_t* factors) {
  const __m128i low = _mm_mullo_epi16(_mm_cvtepu8_epi16(bytes),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors)));
  const __m128i high =
      _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, _mm_setzero_si128()),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + 8)));
  return _mm_or_si128(_mm_shuffle_epi8(low, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 15, 13,
                                                          11, 9, 7, 5, 3, 1)),
                      _mm_shuffle_epi8(high, _mm_setr_epi8(15, 13, 11, 9, 7, 5, 3, 1, -1, -1, -1,
                                                           -1, -1, -1, -1, -1)));
}

PWSCRAMBLE_VECTOR_TARGET inline Vec RotateLanes(Vec bytes, const std::uint16_t* lowFactors,
                                                const std::uint16_t* highFactors) {
  return {RotateBytes(bytes.low, lowFactors), RotateBytes(bytes.high, highFactors)};
}

}  // namespace

}  // namespace pwscramble::codec::sse41

#include "codec/arch/kernels.h"

#endif  // PWSCRAMBLE_HAVE_X86_TARGETS
