// SPDX-License-Identifier: MIT
// The implementation for x86-64 processors with AVX2, built with a target attribute so that the
// rest of the library runs on any x86-64 processor: the layer of operations under the vector
// loops (kernels.h), where each 256-bit register holds two groups of 16 triples, one a
// 128-bit lane, so that two groups at any two places (the last one overlapping the one before
// it) are read or written at once.
#include "codec/arch/dispatch.h"

#if PWSCRAMBLE_HAVE_AVX2_TARGET

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define PWSCRAMBLE_VECTOR_TARGET __attribute__((target("avx2")))
#define PWSCRAMBLE_VECTOR_NAMESPACE avx2

namespace pwscramble::codec::avx2 {

namespace {

using Vec = __m256i;

PWSCRAMBLE_VECTOR_TARGET inline Vec Load2(const void* a, const void* b) {
  const __m128i low = _mm_loadu_si128(static_cast<const __m128i*>(a));
  const __m128i high = _mm_loadu_si128(static_cast<const __m128i*>(b));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

PWSCRAMBLE_VECTOR_TARGET inline void Store2(void* a, void* b, Vec v) {
  _mm_storeu_si128(static_cast<__m128i*>(a), _mm256_castsi256_si128(v));
  _mm_storeu_si128(static_cast<__m128i*>(b), _mm256_extracti128_si256(v, 1));
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Load2Half(const void* a, const void* b) {
  const __m128i low = _mm_loadl_epi64(static_cast<const __m128i*>(a));
  const __m128i high = _mm_loadl_epi64(static_cast<const __m128i*>(b));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

PWSCRAMBLE_VECTOR_TARGET inline void Store2Half(void* a, void* b, Vec v) {
  _mm_storel_epi64(static_cast<__m128i*>(a), _mm256_castsi256_si128(v));
  _mm_storel_epi64(static_cast<__m128i*>(b), _mm256_extracti128_si256(v, 1));
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Zero() {
  return _mm256_setzero_si256();
}
// Splat, Splat16 and Splat32 broadcast a 32-bit value: a constant one the compiler loads from
// memory in one instruction where it would build a constant vector in three, and a multiply by it
// stays one instruction where the compiler would make a constant's shifts and adds.
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat(std::uint8_t byte) {
  return _mm256_broadcastb_epi8(_mm_cvtsi32_si128(byte));
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat16(std::uint16_t word) {
  return _mm256_broadcastw_epi16(_mm_cvtsi32_si128(word));
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat16Lanes(std::uint16_t low, std::uint16_t high) {
  return _mm256_inserti128_si256(_mm256_set1_epi16(static_cast<short>(low)),
                                 _mm_set1_epi16(static_cast<short>(high)), 1);
}
// A constant, which the compiler keeps whole rather than loading a half and copying it.
template <char... kBytes>
PWSCRAMBLE_VECTOR_TARGET inline Vec Repeat() {
  static_assert(sizeof...(kBytes) == 16);
  return _mm256_setr_epi8(kBytes..., kBytes...);
}
// One 256-bit load, which the compiler can take as an instruction's memory operand.
PWSCRAMBLE_VECTOR_TARGET inline Vec LoadTwice(const std::uint8_t* twice) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(twice));
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Add(Vec a, Vec b) {
  return _mm256_add_epi8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Sub(Vec a, Vec b) {
  return _mm256_sub_epi8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec SubSatU(Vec a, Vec b) {
  return _mm256_subs_epu8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MinU(Vec a, Vec b) {
  return _mm256_min_epu8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MaxU(Vec a, Vec b) {
  return _mm256_max_epu8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec CmpEq(Vec a, Vec b) {
  return _mm256_cmpeq_epi8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec And(Vec a, Vec b) {
  return _mm256_and_si256(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Or(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Shuffle(Vec v, Vec indices) {
  return _mm256_shuffle_epi8(v, indices);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Blend(Vec a, Vec b, Vec mask) {
  return _mm256_blendv_epi8(a, b, mask);
}
PWSCRAMBLE_VECTOR_TARGET inline bool AllSet(Vec v) {
  return _mm256_movemask_epi8(v) == -1;
}
PWSCRAMBLE_VECTOR_TARGET inline bool AnySet(Vec v) {
  return _mm256_testz_si256(v, v) == 0;
}

PWSCRAMBLE_VECTOR_TARGET inline Vec MulHiU16(Vec a, Vec b) {
  return _mm256_mulhi_epu16(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec ShiftRight8(Vec v) {
  return _mm256_srli_epi16(v, 8);
}

PWSCRAMBLE_VECTOR_TARGET inline Vec Splat32(std::uint32_t word) {
  return _mm256_broadcastd_epi32(_mm_cvtsi32_si128(static_cast<int>(word)));
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Add32(Vec a, Vec b) {
  return _mm256_add_epi32(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MulLo32(Vec a, Vec b) {
  return _mm256_mullo_epi32(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Xor(Vec a, Vec b) {
  return _mm256_xor_si256(a, b);
}
template <int kBits>
PWSCRAMBLE_VECTOR_TARGET inline Vec ShiftRight32(Vec v) {
  return _mm256_srli_epi32(v, kBits);
}
template <std::uint32_t... kWords>
PWSCRAMBLE_VECTOR_TARGET inline Vec Repeat32() {
  static_assert(sizeof...(kWords) == 4);
  return _mm256_setr_epi32(static_cast<int>(kWords)..., static_cast<int>(kWords)...);
}
// The two words side by side, then each spread over its lane.
PWSCRAMBLE_VECTOR_TARGET inline Vec Splat32Lanes(std::uint32_t low, std::uint32_t high) {
  const __m128i words =
      _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(low)), static_cast<int>(high), 1);
  return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(words),
                                     _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
}
PWSCRAMBLE_VECTOR_TARGET inline Vec HighHalves(Vec a, Vec b) {
  return _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Pack16(Vec a, Vec b) {
  return _mm256_packus_epi16(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec InterleaveLow(Vec a, Vec b) {
  return _mm256_unpacklo_epi8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec InterleaveHigh(Vec a, Vec b) {
  return _mm256_unpackhi_epi8(a, b);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec MulLo16(Vec a, Vec b) {
  return _mm256_mullo_epi16(a, b);
}

PWSCRAMBLE_VECTOR_TARGET inline __m128i Low(Vec v) {
  return _mm256_castsi256_si128(v);
}
PWSCRAMBLE_VECTOR_TARGET inline __m128i High(Vec v) {
  return _mm256_extracti128_si256(v, 1);
}
PWSCRAMBLE_VECTOR_TARGET inline Vec Lanes(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// One 32-byte store, both lanes shuffled, the low one in place.
PWSCRAMBLE_VECTOR_TARGET inline void StoreJoined(std::uint8_t* out, Vec v,
                                                 const std::uint8_t* shuffle) {
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(out),
      _mm256_shuffle_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle))));
}

// The 16 bytes widened to 16 bits in one register.
PWSCRAMBLE_VECTOR_TARGET inline __m128i RotateBytes(__m128i bytes, const std::uint16_t* factors) {
  const __m256i product = _mm256_mullo_epi16(
      _mm256_cvtepu8_epi16(bytes), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factors)));
  const __m256i rotated = _mm256_and_si256(_mm256_or_si256(product, _mm256_srli_epi16(product, 8)),
                                           _mm256_set1_epi16(0x00FF));
  return _mm_packus_epi16(_mm256_castsi256_si128(rotated), _mm256_extracti128_si256(rotated, 1));
}

// The 16 products in one register, each lane's high bytes gathered reversed into its low 8
// bytes, and the high lane's 8 then the low lane's.
PWSCRAMBLE_VECTOR_TARGET inline __m128i HighBytesReversed(__m128i bytes,
                                                          const std::uint16_t* factors) {
  const __m256i product = _mm256_mullo_epi16(
      _mm256_cvtepu8_epi16(bytes), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factors)));
  const __m256i gathered = _mm256_shuffle_epi8(
      product, _mm256_setr_epi8(15, 13, 11, 9, 7, 5, 3, 1, -1, -1, -1, -1, -1, -1, -1, -1, 15, 13,
                                11, 9, 7, 5, 3, 1, -1, -1, -1, -1, -1, -1, -1, -1));
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(gathered, 0x02));
}

// Both lanes widened to 16 bits, in two registers, packed back together and the packing's
// order of 64-bit quarters put back.
PWSCRAMBLE_VECTOR_TARGET inline Vec RotateLanes(Vec bytes, const std::uint16_t* lowFactors,
                                                const std::uint16_t* highFactors) {
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  const __m256i low =
      _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lowFactors)));
  const __m256i high =
      _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(highFactors)));
  const __m256i packed = _mm256_packus_epi16(
      _mm256_and_si256(_mm256_or_si256(low, _mm256_srli_epi16(low, 8)), lowByte),
      _mm256_and_si256(_mm256_or_si256(high, _mm256_srli_epi16(high, 8)), lowByte));
  return _mm256_permute4x64_epi64(packed, 0xD8);
}

}  // namespace

}  // namespace pwscramble::codec::avx2

#include "codec/arch/kernels.h"

#endif  // PWSCRAMBLE_HAVE_AVX2_TARGET
