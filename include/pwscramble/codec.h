// pwscramble codec: a keyless, salted, reversible scramble of a password into decimal digits.
//
// This is obfuscation, not encryption: anyone with this decoder restores the password. The
// encoded text keeps a password out of sight at a glance and differs from run to run.
//
// Encoded text for a password of L bytes (0 to 254): 3 * (L + 3) ASCII digits in triples, each
// triple one byte value. Triple 1 is the lead salt, triple 2 the length L XORed with the tail
// salt, triples 3 to L + 2 the scrambled password bytes salted alternately, and the last triple
// the tail salt. A triple's first digit is the hundreds digit (1 or 2) for values of 100 or
// more, and a random mask digit 3 to 9 for values below 100.
//
// Nothing here throws. Only EncodePassword allocates, and it ends the process (status 203) when
// the heap cannot supply its buffer. Nothing keeps state between calls; every function may run
// on several threads at once on distinct texts.
#ifndef PWSCRAMBLE_CODEC_H
#define PWSCRAMBLE_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwscramble/text.h"

namespace pwscramble {

// Longest password that survives the round trip. A 255-byte password encodes as the two salt
// triples alone and decodes to the empty text.
inline constexpr std::size_t kMaxPasswordLength = 254;

// Longest text the decoder reads: 256 body triples and the two salts.
inline constexpr std::size_t kMaxEncodedDigits = 774;

// Digits that EncodePassword writes for a password of the given length (0 to 255), not counting
// the terminating zero: 3 * (length + 3), and 6 for 255.
constexpr std::size_t EncodedLength(std::size_t passwordLength) noexcept {
  return passwordLength >= 255 ? 6 : 3 * (passwordLength + 3);
}

// Buffer size EncodePasswordInto needs for any password: 771 digits and the zero.
inline constexpr std::size_t kEncodeBufferSize = EncodedLength(kMaxPasswordLength) + 1;

// The scramble table shared by encoder and decoder; it is part of the encoded-text format.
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

// Writes the encoded text of password into out, salted from msCount: the same password and
// msCount always give the same text. out must hold EncodedLength(Length(password)) + 1 bytes;
// exactly that many are written, the last one a zero. Returns the number of digits written.
// Never allocates, never reads outside password, never writes outside that span of out.
std::size_t EncodePasswordInto(const ShortText& password, std::uint32_t msCount,
                               char* out) noexcept;

// The encoded text of password, salted from msCount, in a new heap buffer that the caller owns
// and releases with ReleaseText. Never returns nullptr: when the heap cannot supply the buffer
// the process ends with the report "Runtime error 203 at ..." on standard error.
CText EncodePasswordSeeded(ShortText password, std::uint32_t msCount) noexcept;

// EncodePasswordSeeded salted from the system's millisecond counter, so that the text differs
// from run to run.
CText EncodePassword(ShortText password) noexcept;

// Releases a text that EncodePassword returned; nullptr is accepted and does nothing.
void ReleaseText(CText text) noexcept;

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
// at most the first; never reads the byte after them.
TripleReading ParseTriple(char* triple) noexcept;

// Decodes the zero-terminated encoded text in place and returns the password, or the empty text
// for every text it cannot read: nullptr, a length that is 0, not a multiple of 3 or above 774,
// a triple that does not read, fewer than three triples, or a length byte larger than the
// bytes that follow it. Uses text as scratch space: triples whose first character's code is
// above 50 get the digit 0 there, and after a failed triple a zero byte stays right behind it;
// a successfully decoded text still decodes to the same password. Reads at most 775 bytes of
// text, writes only within its first 774; never allocates and reports nothing.
ShortText DecodePassword(char* text) noexcept;

// DecodePassword on a private copy, leaving the caller's text unchanged: the encoded text is
// the bytes up to the first zero byte or the end of the view, whichever comes first. Gives the
// same results as DecodePassword on a copy. Reads at most 775 bytes; never allocates.
ShortText DecodePasswordCopy(std::string_view text) noexcept;

// The same for a zero-terminated text; nullptr gives the empty text.
ShortText DecodePasswordCopy(const char* text) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_H
