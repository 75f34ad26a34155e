// SPDX-License-Identifier: MIT
// The Highway kernel with dynamic dispatch: foreach_target.h compiles it once for each target
// that Highway attains on this architecture, each with its target attributes, and
// HWY_DYNAMIC_DISPATCH calls the best one the processor runs, which libhwy chooses.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd_choice_kernel-inl.h"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include "simd_choice.h"
#include "simd_choice_kernel-inl.h"

#if HWY_ONCE
namespace pwscramble_bench {
namespace {
HWY_EXPORT(ReadTriples);
}  // namespace

std::size_t ReadTriplesHighwayDynamic(char* text, std::size_t count, std::uint8_t* out) noexcept {
  return HWY_DYNAMIC_DISPATCH(ReadTriples)(text, count, out);
}

const char* HighwayDynamicTarget() noexcept {
  // The best target is the lowest bit of those compiled that the processor runs.
  const std::int64_t targets = hwy::SupportedTargets() & HWY_TARGETS;
  return hwy::TargetName(targets & -targets);
}

}  // namespace pwscramble_bench
#endif  // HWY_ONCE
