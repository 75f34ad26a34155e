// SPDX-License-Identifier: MIT
// The one choice of the codec's implementation, made once from what the processor runs, and
// every entry point's call of the chosen one, generated from the lists of dispatch.h. The calls
// go to the targets' functions directly rather than through pointers, which the compilers'
// checks of indirect calls would have the library's users link their runtime for.
#include "codec/arch/dispatch.h"

#include <atomic>
#include <cstddef>

#if PWSCRAMBLE_HAVE_X86_TARGETS
#include <cpuid.h>
#endif

namespace pwscramble::codec {

namespace {

struct Target {
  Implementation kind;
  const char* name;
  unsigned features;
};

constexpr Target kTargets[] = {
#define PWSCRAMBLE_CODEC_TARGET(kind, space, name, features, ...) \
  {Implementation::kind, name, features},
    PWSCRAMBLE_CODEC_TARGETS(PWSCRAMBLE_CODEC_TARGET)
#undef PWSCRAMBLE_CODEC_TARGET
};

unsigned ReadProcessorFeatures() noexcept {
  unsigned features = kFeatureNone;
#if PWSCRAMBLE_HAVE_X86_TARGETS
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return features;
  if ((c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0) features |= kFeatureSse41;
  const bool osSavesState = (c & bit_OSXSAVE) != 0;
  if (!osSavesState || (c & bit_AVX) == 0) return features;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return features;  // SSE and AVX state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return features;
  if ((b & bit_AVX2) != 0) features |= kFeatureAvx2;
#endif
  return features;
}

// The processor's features, or -1 before the first call; a benign race: every thread that finds
// no answer yet computes the same one.
constinit std::atomic<int> gFeatures{-1};

unsigned ProcessorFeatures() noexcept {
  int features = gFeatures.load(std::memory_order_relaxed);
  if (features < 0) {
    features = static_cast<int>(ReadProcessorFeatures());
    gFeatures.store(features, std::memory_order_relaxed);
  }
  return static_cast<unsigned>(features);
}

// The chosen implementation, or -1 before the first call; kept, so that a call reads one value.
constinit std::atomic<int> gChosen{-1};

__attribute__((noinline)) Implementation Choose() noexcept {
  const Implementation chosen = Implementations().kinds[0];
  gChosen.store(static_cast<int>(chosen), std::memory_order_relaxed);
  return chosen;
}

inline Implementation Chosen() noexcept {
  const int chosen = gChosen.load(std::memory_order_relaxed);
  return chosen < 0 ? Choose() : static_cast<Implementation>(chosen);
}

}  // namespace

const char* NameOf(Implementation implementation) noexcept {
  for (const Target& target : kTargets)
    if (target.kind == implementation) return target.name;
  return "unknown";
}

ImplementationList Implementations() noexcept {
  const unsigned features = ProcessorFeatures();
  ImplementationList list{};
  for (const Target& target : kTargets)
    if ((target.features & ~features) == 0) list.kinds[list.count++] = target.kind;
  return list;
}

Implementation ChosenImplementation() noexcept {
  return Chosen();
}

void ForceImplementation(Implementation implementation) noexcept {
  gChosen.store(static_cast<int>(implementation), std::memory_order_relaxed);
}

#define PWSCRAMBLE_CODEC_CASE(kind, space, name, features, entry, arguments) \
  case Implementation::kind:                                                 \
    return space::entry arguments;
#define PWSCRAMBLE_CODEC_DISPATCH(result, entry, parameters, arguments)                     \
  result entry parameters noexcept {                                                        \
    switch (Chosen()) { PWSCRAMBLE_CODEC_TARGETS(PWSCRAMBLE_CODEC_CASE, entry, arguments) } \
    return scalar::entry arguments;                                                         \
  }
PWSCRAMBLE_CODEC_ENTRIES(PWSCRAMBLE_CODEC_DISPATCH)

}  // namespace pwscramble::codec
