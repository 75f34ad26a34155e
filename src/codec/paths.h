// SPDX-License-Identifier: MIT
// The codec's ways through its hot loops: a portable scalar one, and on x86-64 two vector ones
// (AVX2, and SSE4.1 for the processors without AVX2), the widest the processor runs chosen once.
// All give the same bytes for every input; everything around the loops (the order of reading,
// the general triple rule, the checks) is written once, in decoder.cpp and encoder.cpp.
// Internal to the codec, for its tests, fuzzers and benchmarks.
#ifndef PWSCRAMBLE_CODEC_PATHS_H
#define PWSCRAMBLE_CODEC_PATHS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "codec/internal.h"
#include "codec/random.h"

// The vector paths are built for x86-64 with the compilers that take a target attribute.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PWSCRAMBLE_HAVE_VECTOR_PATHS 1
#else
#define PWSCRAMBLE_HAVE_VECTOR_PATHS 0
#endif

namespace pwscramble {

enum class PathKind : std::uint8_t { kScalar, kAvx2, kSse41 };

// A path is a name and a kind; the calls below go to its functions directly rather than through
// pointers, which the compilers' checks of indirect calls would have the library's users link
// their runtime for.
struct CodecPath {
  const char* name;
  PathKind kind;
};

// Reads the triples at text, up to count of them, that are in the encoder's form: a first
// character '0' or above (a hundreds digit, a mask digit, or any other character the decoder
// takes as a hundreds digit 0) and two decimal digits. Stops before the first triple that is
// not, stores the bytes read at out, and returns how many triples it read. Reads at most count
// triples. out has room for count + 15 bytes: the vector path may write zero bytes after the
// count values.
std::size_t ReadTriplesOn(const CodecPath& path, const char* text, std::size_t count,
                          std::uint8_t* out) noexcept;

// EncodePasswordInto and EncodeBytesInto on the given path.
std::size_t EncodeOn(const CodecPath& path, const ShortText& password, std::uint64_t seed,
                     MaskDigits masks, char* out) noexcept;
std::size_t EncodeBytesOn(const CodecPath& path, const std::uint8_t* password, std::uint8_t length,
                          std::uint64_t seed, MaskDigits masks, char* out) noexcept;

// The portable path, which every build has.
const CodecPath& ScalarPath() noexcept;

// The vector paths of this build that the processor runs, widest first; none on other
// processors and builds. A build configured with PWSCRAMBLE_NO_AVX2 leaves AVX2 out.
std::span<const CodecPath> VectorPaths() noexcept;

// The path that DecodeInto and EncodePasswordInto take: the first of the vector paths when
// there is one, unless the build was configured with PWSCRAMBLE_FORCE_SCALAR. Chosen on the
// first call.
const CodecPath& ChosenPath() noexcept;

// DecodeInto on the given path.
int DecodeIntoOn(const CodecPath& path, const char* text, std::size_t length, std::uint8_t* out,
                 std::size_t outSize) noexcept;

// The decoder of decoder_core.h on the scalar path.
int DecodeIntoScalar(const char* text, std::size_t n, std::uint8_t* out,
                     std::size_t outSize) noexcept;

// The scalar path's loops, which the vector paths use for what is shorter than their vectors,
// and the vector paths' (vector_kernels.h, built for each in vector_avx2.cpp and
// vector_sse41.cpp).
std::size_t ReadTriplesScalar(const char* text, std::size_t count, std::uint8_t* out) noexcept;
std::size_t EncodeScalar(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                         MaskDigits masks, char* out) noexcept;
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
std::size_t ReadTriplesAvx2(const char* text, std::size_t count, std::uint8_t* out) noexcept;
std::size_t EncodeAvx2(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                       MaskDigits masks, char* out) noexcept;
void UnscrambleBodyAvx2(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                        std::uint8_t oddSalt, std::uint8_t* out) noexcept;
// The decoder of decoder_core.h on a vector path.
int DecodeIntoAvx2(const char* text, std::size_t n, std::uint8_t* out,
                   std::size_t outSize) noexcept;

std::size_t ReadTriplesSse41(const char* text, std::size_t count, std::uint8_t* out) noexcept;
std::size_t EncodeSse41(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                        MaskDigits masks, char* out) noexcept;
void UnscrambleBodySse41(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                         std::uint8_t oddSalt, std::uint8_t* out) noexcept;
int DecodeIntoSse41(const char* text, std::size_t n, std::uint8_t* out,
                    std::size_t outSize) noexcept;
#endif

// The three decimal digits of every byte value and a zero byte, in memory order, and for each
// value the bits that a mask digit sets in its first character: '0' | m is the digit m for m from
// 3 to 9, so that a value below 100 takes its mask digit without a branch.
struct TripleTable {
  char digits[256][4];
  std::uint8_t maskBits[256];
};

constexpr TripleTable MakeTripleTable() noexcept {
  TripleTable table{};
  for (unsigned v = 0; v < 256; ++v) {
    table.digits[v][0] = static_cast<char>('0' + v / 100);
    table.digits[v][1] = static_cast<char>('0' + v / 10 % 10);
    table.digits[v][2] = static_cast<char>('0' + v % 10);
    table.maskBits[v] = v < 100 ? 0x0F : 0;
  }
  return table;
}

inline constexpr TripleTable kTriples = MakeTripleTable();

// Writes the triple of value at out, with the mask digit 3 + draw (draw 0 to 6) when value is
// below 100, and a zero byte after it, which the next triple overwrites.
inline char* WriteTriple(std::uint8_t value, unsigned draw, char* out) noexcept {
  std::uint32_t word;
  std::memcpy(&word, kTriples.digits[value], 4);
  const std::uint32_t first = (draw + 3) & kTriples.maskBits[value];
  word |= std::endian::native == std::endian::little ? first : first << 24;
  std::memcpy(out, &word, 4);
  return out + 3;
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_PATHS_H
