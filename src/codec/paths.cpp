// SPDX-License-Identifier: MIT
// The choice of the codec's path, made once from what the processor runs.
#include "codec/paths.h"

#include "codec/steps.h"

#include <atomic>
#include <span>

#if PWSCRAMBLE_HAVE_VECTOR_PATHS
#include <cpuid.h>
#endif

namespace pwscramble {

namespace {

constexpr CodecPath kScalarPath = {"scalar", PathKind::kScalar};
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
// Widest first, so that the paths a processor runs are one run of them.
constexpr CodecPath kVectorPaths[] = {{"avx2", PathKind::kAvx2}, {"sse4.1", PathKind::kSse41}};

// The bits of the vector paths that the processor runs: 1 SSE4.1 (with SSSE3), 2 AVX2 with the
// system saving the AVX registers across task switches.
constexpr int kRunsSse41 = 1;
constexpr int kRunsAvx2 = 2;

int ProcessorRuns() noexcept {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return 0;
  int runs = (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0 ? kRunsSse41 : 0;
  const bool osSavesState = (c & bit_OSXSAVE) != 0;
  if (!osSavesState || (c & bit_AVX) == 0) return runs;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return runs;  // SSE and AVX state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return runs;
  return (b & bit_AVX2) != 0 ? runs | kRunsAvx2 : runs;
}
#endif

}  // namespace

std::size_t ReadTriplesOn([[maybe_unused]] const CodecPath& path, const char* text,
                          std::size_t count, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  if (path.kind == PathKind::kAvx2) return ReadTriplesAvx2(text, count, out);
  if (path.kind == PathKind::kSse41) return ReadTriplesSse41(text, count, out);
#endif
  return ReadTriplesScalar(text, count, out);
}

std::size_t EncodeBytesOn([[maybe_unused]] const CodecPath& path, const std::uint8_t* password,
                          std::uint8_t length, std::uint64_t seed, MaskDigits masks,
                          char* out) noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  if (path.kind == PathKind::kAvx2) return EncodeAvx2(password, length, seed, masks, out);
  if (path.kind == PathKind::kSse41) return EncodeSse41(password, length, seed, masks, out);
#endif
  return EncodeScalar(password, length, seed, masks, out);
}

std::size_t EncodeOn(const CodecPath& path, const ShortText& password, std::uint64_t seed,
                     MaskDigits masks, char* out) noexcept {
  return EncodeBytesOn(path, password.bytes + 1, password.bytes[0], seed, masks, out);
}

const CodecPath& ScalarPath() noexcept {
  return kScalarPath;
}

std::span<const CodecPath> VectorPaths() noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  // A benign race: every thread that finds no answer yet computes the same one.
  static std::atomic<int> known{-1};
  int runs = known.load(std::memory_order_relaxed);
  if (runs < 0) {
    runs = ProcessorRuns();
#if PWSCRAMBLE_NO_AVX2
    runs &= ~kRunsAvx2;
#endif
    known.store(runs, std::memory_order_relaxed);
  }
  const std::span<const CodecPath> paths(kVectorPaths);
  const std::size_t first = (runs & kRunsAvx2) != 0 ? 0 : 1;
  const std::size_t end = (runs & kRunsSse41) != 0 ? 2 : 1;
  return first < end ? paths.subspan(first, end - first) : std::span<const CodecPath>();
#else
  return {};
#endif
}

const CodecPath& ChosenPath() noexcept {
#if PWSCRAMBLE_FORCE_SCALAR
  return kScalarPath;
#else
  // Kept, so that a call reads one pointer; the same benign race as above.
  static std::atomic<const CodecPath*> chosen{nullptr};
  const CodecPath* path = chosen.load(std::memory_order_relaxed);
  if (path == nullptr) {
    const std::span<const CodecPath> vector = VectorPaths();
    path = vector.empty() ? &kScalarPath : &vector.front();
    chosen.store(path, std::memory_order_relaxed);
  }
  return *path;
#endif
}

// The library's two entry points that every call of its C interface takes are here, beside the
// choice, so that the choice is read inline and the call goes straight on to the path's function
// with its arguments as they came.
int DecodeInto(const char* text, std::size_t length, std::uint8_t* out,
               std::size_t outSize) noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  const PathKind kind = ChosenPath().kind;
  if (kind == PathKind::kAvx2) return DecodeIntoAvx2(text, length, out, outSize);
  if (kind == PathKind::kSse41) return DecodeIntoSse41(text, length, out, outSize);
#endif
  return DecodeIntoScalar(text, length, out, outSize);
}

std::size_t EncodeBytesInto(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                            MaskDigits masks, char* out) noexcept {
  return EncodeBytesOn(ChosenPath(), password, length, seed, masks, out);
}

}  // namespace pwscramble
