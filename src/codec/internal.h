// SPDX-License-Identifier: MIT
// The codec's format-level operations, for the pwscramble tool, the tests, the fuzzers and the
// benchmarks; not installed. The public interfaces in include/pwscramble/ are built on these.
//
// Nothing here allocates, throws, exits or keeps state; every function works on the values it is
// given and touches no memory beyond the bounds it states.
#ifndef PWSCRAMBLE_CODEC_INTERNAL_H
#define PWSCRAMBLE_CODEC_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace pwscramble {

// A length-prefixed text: bytes[0] is the length n (0 to 255), bytes[1] to bytes[n] the content.
// Positions are counted from 1; bytes after position n carry no meaning.
struct ShortText {
  std::uint8_t bytes[256];
};

constexpr std::size_t Length(const ShortText& text) noexcept {
  return text.bytes[0];
}

// Longest text the decoder reads: 256 body triples and the two salts.
inline constexpr std::size_t kMaxEncodedDigits = 774;

// Longest password that survives the round trip; a 255-byte one is encoded as its salts alone.
inline constexpr std::size_t kMaxEncodablePassword = 254;

// Digits that EncodePasswordInto writes for a password of the given length (0 to 255), not
// counting the terminating zero: 3 * (length + 3), and 6 for 255, which has no body.
constexpr std::size_t EncodedLength(std::size_t passwordLength) noexcept {
  return passwordLength >= 255 ? 6 : 3 * (passwordLength + 3);
}

// The scramble table, part of the encoded-text format.
//
// LengthMixRule: positions i (1-based) with i % period == residue get the length XORed in.
struct LengthMixRuleForm {
  std::uint8_t period;
  std::uint8_t residue;
};
// A rule of the rotation schedule: it matches the positions that are multiples of divisor
// (divisor 1 matches every position) and rotates by amount bits (1 to 7) in its direction.
enum class RotationDirection : std::uint8_t { kLeft, kRight };
struct RotationRule {
  std::uint8_t divisor;
  RotationDirection direction;
  std::uint8_t amount;
};
inline constexpr std::size_t kRotationRuleCount = 7;

inline constexpr LengthMixRuleForm LengthMixRule = {3, 2};
// The first rule that matches a position is its rule; the last one matches every position.
inline constexpr RotationRule RotationSchedule[kRotationRuleCount] = {
    {7, RotationDirection::kLeft, 3}, {5, RotationDirection::kRight, 5},
    {3, RotationDirection::kLeft, 2}, {11, RotationDirection::kRight, 3},
    {2, RotationDirection::kLeft, 1}, {13, RotationDirection::kRight, 6},
    {1, RotationDirection::kLeft, 4},
};

// Scrambles bytes 1 to n of text in place (n = byte 0): at each position the length mix where
// LengthMixRule selects it, then the position's rotation; then the content is reversed. Byte 0
// and the bytes after n are neither read nor written.
void ScrambleForward(ShortText& text) noexcept;

// Undoes ScrambleForward: reversal first, then at each position the opposite rotation and then
// the length mix. Byte 0 and the bytes after n are neither read nor written.
void ScrambleInverse(ShortText& text) noexcept;

// Writes the encoded text of password into out, its salts and mask digits drawn from a generator
// seeded with seed: the same password and seed always give the same text. A password of 255
// bytes has no body: its text is the two salt triples alone. out must hold
// EncodedLength(Length(password)) + 1 bytes; exactly that many are written, the last one a zero.
// Returns the number of digits written.
std::size_t EncodePasswordInto(const ShortText& password, std::uint64_t seed, char* out) noexcept;

// How the encoder chooses the mask digits of the triples below 100: drawn from the generator
// after the salts, or sealed, each the digit that the line's seal gives it (IsSealed), so that a
// damaged digit shows. The salts are drawn alike in both.
enum class MaskDigits : std::uint8_t { kDrawn, kSealed };

// EncodePasswordInto of the length bytes at password (0 to 255), which it only reads, so that a
// caller's password needs no copy, with the mask digits chosen as masks says.
std::size_t EncodeBytesInto(const std::uint8_t* password, std::uint8_t length, std::uint64_t seed,
                            MaskDigits masks, char* out) noexcept;

// The result of reading one triple: ok is false when the characters are not a triple.
struct TripleReading {
  bool ok;
  std::uint8_t byte;
};

// Reads the three characters at triple as one byte. Accepted forms, after the first character
// is taken as a hundreds digit 0 when its code is above 50 (and then rewritten to '0' in place):
// "ddd" (0 to 299, taken modulo 256), " dd", "  d", "+dd"/"-dd", " +d"/" -d", "$hh", " $h",
// "+$h"/"-$h" (hexadecimal, either case); a minus sign gives the two's complement byte. Any other
// three characters, a zero byte among them included, fail. Reads exactly three bytes and writes
// at most the first.
TripleReading ParseTriple(char* triple) noexcept;

// Decodes the zero-terminated encoded text in place into result. Returns false, with result
// empty, for every text it cannot read: nullptr, a length that is 0, not a multiple of 3 or
// above 774, a triple that does not read, fewer than three triples, or a length byte larger
// than the bytes that follow it; true when it decoded, to the empty text or any other. The
// triples are read last, first, then the body in order; a first character whose code is above
// 50 becomes the digit 0, and after a failed first or body triple a zero byte stays right behind
// it. Reads at most 775 bytes of text, writes only within its first 774.
bool DecodeChecked(char* text, ShortText& result) noexcept;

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
// top 16 bits of a 32-bit mix of k + t * 0x9E3779B9 (seal.h). Reads at most 771 bytes of text and
// keeps no value of the body.
bool IsSealed(const char* text, std::size_t length) noexcept;

// What DecodeInto returns for a text that does not decode, and for an out too small for the
// password that it holds.
inline constexpr int kNotDecoded = -1;
inline constexpr int kOutTooSmall = -2;

// Decodes the length bytes at text, which are read and left as they are, by DecodeChecked's
// rules, with the length given instead of found: a zero byte among them makes a text that does
// not decode, as does a length above 774. The password goes to out[0] to out[n - 1], and n is
// returned, when n is at most outSize; otherwise out is not written and kOutTooSmall is returned,
// or kNotDecoded for a text that does not decode. Reads exactly length bytes (none above 774),
// and writes nothing of out beyond the password.
int DecodeInto(const char* text, std::size_t length, std::uint8_t* out,
               std::size_t outSize) noexcept;

// DecodeChecked's result alone: the empty text for every text that does not decode.
ShortText DecodePassword(char* text) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_INTERNAL_H
