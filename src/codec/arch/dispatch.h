// SPDX-License-Identifier: MIT
// The codec's implementations and the one choice between them. Each target is a file of this
// folder and a line of PWSCRAMBLE_CODEC_TARGETS; each entry point that differs between them is a
// line of PWSCRAMBLE_CODEC_ENTRIES, which every target defines in its namespace and dispatch.cpp
// defines in pwscramble::codec, as a call of the chosen target's. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_ARCH_DISPATCH_H
#define PWSCRAMBLE_CODEC_ARCH_DISPATCH_H

#include <cstddef>
#include <cstdint>

#include "codec/internal.h"

// The x86-64 targets are built with the compilers that take a target attribute, unless the build
// asks for the portable code alone.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !PWSCRAMBLE_FORCE_SCALAR
#define PWSCRAMBLE_HAVE_X86_TARGETS 1
#else
#define PWSCRAMBLE_HAVE_X86_TARGETS 0
#endif
// A measurement option leaves AVX2 out, so that SSE4.1 can be measured on a processor with AVX2.
#define PWSCRAMBLE_HAVE_AVX2_TARGET (PWSCRAMBLE_HAVE_X86_TARGETS && !PWSCRAMBLE_NO_AVX2)

namespace pwscramble::codec {

// What a processor offers that a target needs, as read once by dispatch.cpp.
enum Feature : unsigned {
  kFeatureNone = 0,
  kFeatureSse41 = 1,  // SSE4.1 and SSSE3
  kFeatureAvx2 = 2,   // AVX2, with the system saving the AVX registers across task switches
};

// X(kind, namespace, name, features, ...): widest first; the first that the processor runs is
// chosen, and the portable scalar one, which every build has and every processor runs, is last.
// What follows features in a call of PWSCRAMBLE_CODEC_TARGETS is handed on to each X.
#if PWSCRAMBLE_HAVE_AVX2_TARGET
#define PWSCRAMBLE_CODEC_TARGET_AVX2(X, ...) X(kAvx2, avx2, "avx2", kFeatureAvx2, __VA_ARGS__)
#else
#define PWSCRAMBLE_CODEC_TARGET_AVX2(X, ...)
#endif
#if PWSCRAMBLE_HAVE_X86_TARGETS
#define PWSCRAMBLE_CODEC_TARGET_SSE41(X, ...) X(kSse41, sse41, "sse4.1", kFeatureSse41, __VA_ARGS__)
#else
#define PWSCRAMBLE_CODEC_TARGET_SSE41(X, ...)
#endif
#define PWSCRAMBLE_CODEC_TARGETS(X, ...)        \
  PWSCRAMBLE_CODEC_TARGET_AVX2(X, __VA_ARGS__)  \
  PWSCRAMBLE_CODEC_TARGET_SSE41(X, __VA_ARGS__) \
  X(kScalar, scalar, "scalar", kFeatureNone, __VA_ARGS__)

// X(result, name, parameters, arguments):
// - ReadTriples reads the triples at text, up to count of them, that are in the encoder's form:
//   a first character '0' or above (a hundreds digit, a mask digit, or any other character the
//   decoder takes as a hundreds digit 0) and two decimal digits. It stops before the first
//   triple that is not, stores the bytes read at out, and returns how many triples it read. out
//   has room for count + 15 bytes: a vector target may write zero bytes after the count values.
// - Encode and Decode are the internal operations of internal.h.
// - CheckLine is IsEncoderForm (internal.h), and with sealed IsSealed.
#define PWSCRAMBLE_CODEC_ENTRIES(X)                                                              \
  X(std::size_t, ReadTriples, (const char* text, std::size_t count, std::uint8_t* out),          \
    (text, count, out))                                                                          \
  X(std::size_t, Encode,                                                                         \
    (const std::uint8_t* password, std::uint8_t length, std::uint64_t seed, MaskDigits masks,    \
     char* out),                                                                                 \
    (password, length, seed, masks, out))                                                        \
  X(int, Decode, (const char* text, std::size_t length, std::uint8_t* out, std::size_t outSize), \
    (text, length, out, outSize))                                                                \
  X(bool, CheckLine, (const char* text, std::size_t length, bool sealed), (text, length, sealed))

enum class Implementation : std::uint8_t {
#define PWSCRAMBLE_CODEC_KIND(kind, ...) kind,
  PWSCRAMBLE_CODEC_TARGETS(PWSCRAMBLE_CODEC_KIND)
#undef PWSCRAMBLE_CODEC_KIND
};

// Each target's entry points, in its namespace.
#define PWSCRAMBLE_CODEC_DECLARE(result, name, parameters, arguments) \
  result name parameters noexcept;
#define PWSCRAMBLE_CODEC_TARGET_ENTRIES(kind, space, ...) \
  namespace space {                                       \
  PWSCRAMBLE_CODEC_ENTRIES(PWSCRAMBLE_CODEC_DECLARE)      \
  }
PWSCRAMBLE_CODEC_TARGETS(PWSCRAMBLE_CODEC_TARGET_ENTRIES)
#undef PWSCRAMBLE_CODEC_TARGET_ENTRIES

// ReadTriples and CheckLine on the chosen implementation (Encode and Decode are declared in
// internal.h).
std::size_t ReadTriples(const char* text, std::size_t count, std::uint8_t* out) noexcept;
bool CheckLine(const char* text, std::size_t length, bool sealed) noexcept;
#undef PWSCRAMBLE_CODEC_DECLARE

// The implementation's name, as the tests show it.
const char* NameOf(Implementation implementation) noexcept;

// The implementations of this build that the processor runs, widest first, the scalar one last.
struct ImplementationList {
  Implementation kinds[static_cast<std::size_t>(Implementation::kScalar) + 1];
  std::size_t count;

  const Implementation* begin() const noexcept { return kinds; }
  const Implementation* end() const noexcept { return kinds + count; }
};
ImplementationList Implementations() noexcept;

// The implementation that the entry points take: the first of Implementations(), chosen on the
// first call, unless ForceImplementation has chosen another.
Implementation ChosenImplementation() noexcept;

// For the tests alone, which run each implementation in one build: every later call of the
// entry points takes implementation, which must be one of Implementations(). The shared library
// does not export it.
void ForceImplementation(Implementation implementation) noexcept;

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_ARCH_DISPATCH_H
