// SPDX-License-Identifier: MIT
// The Highway kernel with static dispatch. bench/CMakeLists.txt compiles this file alone with
// the instruction sets of Highway's AVX2 target, so that AVX2 is the static target and, with
// HWY_COMPILE_ONLY_STATIC, the only one: no dispatch table and nothing from libhwy.
#define HWY_COMPILE_ONLY_STATIC 1
#include "simd_choice.h"
#include "simd_choice_kernel-inl.h"

#if HWY_TARGET != HWY_AVX2
#error "simd_choice_static.cpp is compiled for Highway's AVX2 target (see bench/CMakeLists.txt)"
#endif

namespace pwscramble_bench {

std::size_t ReadTriplesHighwayStatic(char* text, std::size_t count, std::uint8_t* out) noexcept {
  return HWY_NAMESPACE::ReadTriples(text, count, out);
}

}  // namespace pwscramble_bench
