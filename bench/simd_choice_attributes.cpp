// SPDX-License-Identifier: MIT
// The Highway kernel as the library could take it without whole-file instruction-set flags:
// foreach_target.h compiles it under target attributes for AVX2 and for the baseline, which
// Highway always keeps, and the caller chooses AVX2 itself, as the library's VectorPaths does;
// no dispatch table and nothing from libhwy.
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd_choice_kernel-inl.h"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "simd_choice.h"
#include "simd_choice_kernel-inl.h"

#if HWY_ONCE
namespace pwscramble_bench {

std::size_t ReadTriplesHighwayAttributes(char* text, std::size_t count,
                                         std::uint8_t* out) noexcept {
  return N_AVX2::ReadTriples(text, count, out);
}

}  // namespace pwscramble_bench
#endif  // HWY_ONCE
