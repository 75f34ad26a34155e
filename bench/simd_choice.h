// SPDX-License-Identifier: MIT
// The Highway builds of the decoder's triple-reading kernel that bench/simd_choice.cpp times:
// each has the contract of pwscramble::ReadTriplesAvx2 (src/codec/paths.h).
#ifndef PWSCRAMBLE_BENCH_SIMD_CHOICE_H
#define PWSCRAMBLE_BENCH_SIMD_CHOICE_H

#include <cstddef>
#include <cstdint>

namespace pwscramble_bench {

// Static dispatch: compiled for Highway's AVX2 target alone (simd_choice_static.cpp); call it
// only where the processor runs AVX2.
std::size_t ReadTriplesHighwayStatic(char* text, std::size_t count, std::uint8_t* out) noexcept;

// Highway's AVX2 target under target attributes, chosen by the caller
// (simd_choice_attributes.cpp); call it only where the processor runs AVX2.
std::size_t ReadTriplesHighwayAttributes(char* text, std::size_t count, std::uint8_t* out) noexcept;

// Dynamic dispatch: every target Highway attains on this architecture, the best that the
// processor runs chosen by libhwy on the first call (simd_choice_dynamic.cpp).
std::size_t ReadTriplesHighwayDynamic(char* text, std::size_t count, std::uint8_t* out) noexcept;

// The name of the target that ReadTriplesHighwayDynamic takes on this processor.
const char* HighwayDynamicTarget() noexcept;

}  // namespace pwscramble_bench

#endif  // PWSCRAMBLE_BENCH_SIMD_CHOICE_H
