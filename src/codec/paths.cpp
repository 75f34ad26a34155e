// SPDX-License-Identifier: MIT
// The choice of the codec's path, made once from what the processor runs.
#include "codec/paths.h"

#include "codec/steps.h"

#include <atomic>

#if PWSCRAMBLE_HAVE_AVX2
#include <cpuid.h>
#endif

namespace pwscramble {

namespace {

constexpr CodecPath kScalarPath = {"scalar", PathKind::kScalar};
#if PWSCRAMBLE_HAVE_AVX2
constexpr CodecPath kAvx2Path = {"avx2", PathKind::kAvx2};
#endif

#if PWSCRAMBLE_HAVE_AVX2
// AVX2 in the processor, and the system saving the vector registers across task switches.
bool ProcessorRunsAvx2() noexcept {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const bool osSavesState = (c & bit_OSXSAVE) != 0;
  if (!osSavesState || (c & bit_AVX) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;  // SSE and AVX state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0;
}
#endif

}  // namespace

std::size_t ReadTriplesOn([[maybe_unused]] const CodecPath& path, char* text, std::size_t count,
                          std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if (path.kind == PathKind::kAvx2) return ReadTriplesAvx2(text, count, out);
#endif
  return ReadTriplesScalar(text, count, out);
}

std::size_t ReadTriplesOn([[maybe_unused]] const CodecPath& path, const char* text,
                          std::size_t count, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if (path.kind == PathKind::kAvx2) return ReadTriplesAvx2(text, count, out);
#endif
  return ReadTriplesScalar(text, count, out);
}

std::size_t EncodeBytesOn([[maybe_unused]] const CodecPath& path, const std::uint8_t* password,
                          std::uint8_t length, std::uint64_t seed, char* out) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if (path.kind == PathKind::kAvx2) return EncodeAvx2(password, length, seed, out);
#endif
  return EncodeScalar(password, length, seed, out);
}

std::size_t EncodeOn(const CodecPath& path, const ShortText& password, std::uint64_t seed,
                     char* out) noexcept {
  return EncodeBytesOn(path, password.bytes + 1, password.bytes[0], seed, out);
}

const CodecPath& ScalarPath() noexcept {
  return kScalarPath;
}

const CodecPath* VectorPath() noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  // A benign race: every thread that finds no answer yet computes the same one.
  static std::atomic<int> runs{-1};
  int known = runs.load(std::memory_order_relaxed);
  if (known < 0) {
    known = ProcessorRunsAvx2() ? 1 : 0;
    runs.store(known, std::memory_order_relaxed);
  }
  return known != 0 ? &kAvx2Path : nullptr;
#else
  return nullptr;
#endif
}

const CodecPath& ChosenPath() noexcept {
#if PWSCRAMBLE_FORCE_SCALAR
  return kScalarPath;
#else
  const CodecPath* const vector = VectorPath();
  return vector != nullptr ? *vector : kScalarPath;
#endif
}

// The library's two entry points that every call of its C interface takes are here, beside the
// choice, so that the choice is read inline and the call goes straight on to the path's function
// with its arguments as they came.
int DecodeInto(const char* text, std::size_t length, std::uint8_t* out,
               std::size_t outSize) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if (ChosenPath().kind == PathKind::kAvx2) return DecodeIntoAvx2(text, length, out, outSize);
#endif
  return DecodeIntoScalar(text, length, out, outSize);
}

std::size_t EncodeBytesInto(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                            char* out) noexcept {
  return EncodeBytesOn(ChosenPath(), password, length, seed, out);
}

}  // namespace pwscramble
