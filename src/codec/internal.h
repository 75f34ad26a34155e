// SPDX-License-Identifier: MIT
// The codec's internal operations, for the pwscramble tool, the tests, the fuzzers and the
// benchmarks; not installed. Every one that can fail returns a pwscramble_status for it. The public
// interfaces in include/pwscramble/ are built on these.
//
// Nothing here allocates, throws, exits or keeps state; every function works on the values it is
// given and touches no memory beyond the bounds it states.
#ifndef PWSCRAMBLE_CODEC_INTERNAL_H
#define PWSCRAMBLE_CODEC_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "codec/format.h"
#include "pwscramble/pwscramble.h"

namespace pwscramble::codec {

// A length-prefixed text: bytes[0] is the length n (0 to 255), bytes[1] to bytes[n] the content.
// Positions are counted from 1; bytes after position n carry no meaning.
struct ShortText {
  std::uint8_t bytes[256];
};

constexpr std::size_t Length(const ShortText& text) noexcept {
  return text.bytes[0];
}

// How the encoder chooses the mask digits of the triples below 100: drawn from the generator
// after the salts, or sealed, each the digit that the line's seal gives it (IsSealed), so that a
// damaged digit shows. The salts are drawn alike in both.
enum class MaskDigits : std::uint8_t { kDrawn, kSealed };

// Writes the encoded text of the length bytes at password (0 to 255), which it only reads, so
// that a caller's password needs no copy, into out, its salts and mask digits drawn from a
// generator seeded with seed: the same password and seed always give the same text, with the
// mask digits chosen as masks says. A password of 255 bytes has no body: its text is the two
// salt triples alone. out must hold EncodedLength(length) + 1 bytes; exactly that many are
// written, the last one a zero. Returns the number of digits written.
std::size_t Encode(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                   MaskDigits masks, char* out) noexcept;

// Encode of a ShortText, with drawn mask digits.
inline std::size_t EncodePasswordInto(const ShortText& password, std::uint64_t seed,
                                      char* out) noexcept {
  return Encode(password.bytes + 1, password.bytes[0], seed, MaskDigits::kDrawn, out);
}

// The number of bytes of text (length bytes) before one line end, "\n" or "\r\n", at its end.
constexpr std::size_t WithoutLineEnd(const char* text, std::size_t length) noexcept {
  if (length == 0 || text[length - 1] != '\n') return length;
  return length >= 2 && text[length - 2] == '\r' ? length - 2 : length - 1;
}

// True when the length bytes of text are exactly what the encoder writes: digits only, 3 to 257
// whole triples, each a hundreds digit 1 or 2 for a value of 100 to 255 or a mask digit 3 to 9
// for a value below 100, and the length byte (the second triple XORed with the last) matching
// the number of body triples. Reads at most 771 bytes of text and keeps no value of the body.
bool IsEncoderForm(const char* text, std::size_t length) noexcept;

// True when the length bytes of text are in the encoder's form (IsEncoderForm) and every mask
// digit is the one that the line's seal gives its triple: a 64-bit hash of the T triples' values
// and of T gives a 32-bit key k, and triple t (from 1) the digit 3 + (7m >> 16), where m is the
// top 16 bits of a 32-bit mix of k + t * 0x9E3779B9 (format.h). Reads at most 771 bytes of text and
// keeps no value of the body.
bool IsSealed(const char* text, std::size_t length) noexcept;

// Decodes the length bytes at text, which are read and left as they are. A text decodes when it
// is 3 to 258 whole triples (at most 774 bytes), every one of them a triple (the three
// characters read as one byte by the triple rule, after a first character whose code is above 50
// is taken as the digit 0), and its length byte (the second triple's, with the tail salt) is
// within the body triples after it; a zero byte among them is no triple. The password goes to
// out[0] to out[n - 1], and n is returned, when n is at most outSize; otherwise out is not
// written and PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL is returned, or PWSCRAMBLE_ERROR_NOT_ENCODED for
// a text that does not decode. Reads exactly length bytes (none above 774), and writes nothing
// of out beyond the password.
int Decode(const char* text, std::size_t length, std::uint8_t* out, std::size_t outSize) noexcept;

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_INTERNAL_H
