// SPDX-License-Identifier: MIT
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/digits.h"
#include "codec/internal.h"
#include "codec/paths.h"
#include "codec/steps.h"

namespace pwscramble {

namespace {

// The value of a triple that fails to read.
constexpr int kNotATriple = -1;

// The reading rule for the three characters once the first one has been rewritten: blanks,
// an optional sign, then '$' and hexadecimal digits or decimal digits, up to the end. Returns
// the byte or kNotATriple.
__attribute__((noinline)) int ReadNumber(const std::uint8_t* c) noexcept {
  std::size_t i = 0;
  while (i < 3 && c[i] == ' ')
    ++i;
  if (i == 3) return kNotATriple;
  bool negative = false;
  if (c[i] == '+' || c[i] == '-') {
    negative = c[i] == '-';
    if (++i == 3) return kNotATriple;
  }
  const bool hexadecimal = c[i] == '$';
  if (hexadecimal && ++i == 3) return kNotATriple;
  int value = 0;
  for (; i < 3; ++i) {
    const int digit = hexadecimal ? HexDigitValue(c[i]) : DecimalDigitValue(c[i]);
    if (digit < 0) return kNotATriple;
    value = value * (hexadecimal ? 16 : 10) + digit;
  }
  return (negative ? -value : value) & 0xFF;
}

// For each character: the hundreds it stands for as a first character once the decoder has read
// it (0, 100 or 200 for '0' to '2', 0 for everything above '2'), kNotInForm for the characters
// below '0'; its value as a tens or units digit, kNotInForm for a character that is no digit; and
// the character the decoder leaves in place of a first character ('0' for everything above
// '2'). Tables, so that the loop tests a triple with one test and stores without a branch on the
// mask digit, which the processor could not predict.
constexpr unsigned kNotInForm = 0x100;

struct CharacterTable {
  std::uint16_t hundreds[256];
  std::uint16_t digit[256];
  std::uint8_t rewritten[256];
};

constexpr CharacterTable MakeCharacterTable() noexcept {
  CharacterTable table{};
  for (unsigned c = 0; c < 256; ++c) {
    table.hundreds[c] = static_cast<std::uint16_t>(c < '0'    ? kNotInForm
                                                   : c == '1' ? 100
                                                   : c == '2' ? 200
                                                              : 0);
    table.digit[c] = static_cast<std::uint16_t>(c >= '0' && c <= '9' ? c - '0' : kNotInForm);
    table.rewritten[c] = static_cast<std::uint8_t>(c > '2' ? '0' : c);
  }
  return table;
}

constexpr CharacterTable kCharacters = MakeCharacterTable();

// The byte of a triple in the encoder's form, or false when it is not in it: the decoder's one
// reading of that form, for its loops and for IsEncoderForm.
inline bool EncoderFormValue(const std::uint8_t* c, std::uint8_t& byte) noexcept {
  const unsigned hundreds = kCharacters.hundreds[c[0]];
  const unsigned tens = kCharacters.digit[c[1]];
  const unsigned units = kCharacters.digit[c[2]];
  if (((hundreds | tens | units) & kNotInForm) != 0) return false;
  byte = static_cast<std::uint8_t>(hundreds + tens * 10 + units);
  return true;
}

// EncoderFormValue, and the first character above '2' rewritten to '0' as the decoder leaves it.
inline bool ReadEncoderFormTriple(std::uint8_t* c, std::uint8_t& byte) noexcept {
  if (!EncoderFormValue(c, byte)) return false;
  c[0] = kCharacters.rewritten[c[0]];
  return true;
}

// ParseTriple as the decoder's loop needs it: the byte or kNotATriple. The encoder's form is
// tested first, without a branch on the mask digit.
inline int TripleValue(char* triple) noexcept {
  auto* const c = reinterpret_cast<std::uint8_t*>(triple);
  std::uint8_t byte;
  if (ReadEncoderFormTriple(c, byte)) return byte;
  if (c[0] > '2') c[0] = '0';
  return ReadNumber(c);
}

// TripleValue, and on a failure the zero byte behind the triple that the reading leaves there.
inline int TripleValueAt(char* triple) noexcept {
  const int value = TripleValue(triple);
  if (value == kNotATriple) triple[3] = '\0';
  return value;
}

void Wipe(std::uint8_t* bytes, std::size_t count) noexcept {
  if (count != 0) explicit_bzero(bytes, count);
}

}  // namespace

TripleReading ParseTriple(char* triple) noexcept {
  const int value = TripleValue(triple);
  return {value != kNotATriple, static_cast<std::uint8_t>(value)};
}

std::size_t ReadTriplesScalar(char* text, std::size_t count, std::uint8_t* out) noexcept {
  auto* const c = reinterpret_cast<std::uint8_t*>(text);
  std::size_t k = 0;
  // Two triples a round, with one test for both; the first triple that is not in the form
  // ends the run, and the one-at-a-time loop after this one finds which.
  for (; k + 2 <= count; k += 2) {
    std::uint8_t* const t = c + 3 * k;
    const std::uint8_t first0 = t[0];
    const std::uint8_t first1 = t[3];
    const unsigned h0 = kCharacters.hundreds[first0];
    const unsigned d1 = kCharacters.digit[t[1]];
    const unsigned d2 = kCharacters.digit[t[2]];
    const unsigned h1 = kCharacters.hundreds[first1];
    const unsigned d4 = kCharacters.digit[t[4]];
    const unsigned d5 = kCharacters.digit[t[5]];
    if (((h0 | d1 | d2 | h1 | d4 | d5) & kNotInForm) != 0) break;
    t[0] = kCharacters.rewritten[first0];
    t[3] = kCharacters.rewritten[first1];
    out[k] = static_cast<std::uint8_t>(h0 + d1 * 10 + d2);
    out[k + 1] = static_cast<std::uint8_t>(h1 + d4 * 10 + d5);
  }
  while (k < count && ReadEncoderFormTriple(c + 3 * k, out[k]))
    ++k;
  return k;
}

namespace {

// The decoder once it knows n, the bytes of text before its terminator, on path kind K, so
// that each decode picks its path once. The triples' values land at values, behind kBodyLead
// zero bytes that the vector pass may read; the caller wipes the first n / 3 of them.
template <PathKind K>
inline std::size_t ReadTriples(char* text, std::size_t count, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if constexpr (K == PathKind::kAvx2) return ReadTriplesAvx2(text, count, out);
#endif
  return ReadTriplesScalar(text, count, out);
}

template <PathKind K>
bool DecodeKnownLength(char* text, std::size_t n, std::uint8_t* values,
                       ShortText& result) noexcept {
  if (n == 0 || n % 3 != 0) return false;

  // The last triple is read first; it is followed by the text's own terminator.
  const int tail = TripleValue(text + n - 3);
  if (tail == kNotATriple) return false;

  // Then the others in order, and the last again, which reads as before. Triple t lands at
  // values[t]. Runs of triples in the encoder's form go through the path's loop, the first
  // triple among them; a triple in any other form is read by the general rule, which leaves a
  // zero byte behind one that fails.
  const std::size_t triples = n / 3;
  std::size_t t = ReadTriples<K>(text, triples, values);
  if (t == 0) {
    const int lead = TripleValueAt(text);
    if (lead == kNotATriple) return false;
    values[0] = static_cast<std::uint8_t>(lead);
    t = 1 + ReadTriples<K>(text + 3, triples - 1, values + 1);
  }
  if (triples < 3) return false;  // no body triple, so no length byte
  while (t < triples - 1) {
    const int value = TripleValueAt(text + 3 * t);
    if (value == kNotATriple) return false;
    values[t] = static_cast<std::uint8_t>(value);
    ++t;
    t += ReadTriples<K>(text + 3 * t, triples - t, values + t);
  }

  // A length beyond the bytes that follow it means a damaged text: it is rejected rather than
  // completed with invented bytes. Body byte 1, the length, takes the tail salt, as every odd
  // one does; the even ones take the lead salt. The result is written once, in one pass that
  // unsalts, reverses and steps back.
  const std::size_t bodyCount = triples - 2;
  const std::uint8_t* const body = values + 1;
  const auto tailSalt = static_cast<std::uint8_t>(tail);
  const auto length = static_cast<std::uint8_t>(body[0] ^ tailSalt);
  if (length > bodyCount - 1) return false;
#if PWSCRAMBLE_HAVE_AVX2
  if constexpr (K == PathKind::kAvx2)
    UnscrambleBodyAvx2(body, length, tailSalt, values[0], result.bytes);
  else
#endif
    UnscrambleBodyScalar(body, length, tailSalt, values[0], result.bytes);
  result.bytes[0] = length;
  return true;
}

bool DecodeKnownLengthOn(const CodecPath& path, char* text, std::size_t n, std::uint8_t* values,
                         ShortText& result) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if (path.kind == PathKind::kAvx2)
    return DecodeKnownLength<PathKind::kAvx2>(text, n, values, result);
#else
  (void)path;
#endif
  return DecodeKnownLength<PathKind::kScalar>(text, n, values, result);
}

}  // namespace

bool DecodeCheckedOn(const CodecPath& path, char* text, ShortText& result) noexcept {
  result.bytes[0] = 0;
  if (text == nullptr) return false;
  // Counting stops past the longest readable text, so a huge text costs no more than that.
  const void* const end = std::memchr(text, '\0', kMaxEncodedDigits + 1);
  if (end == nullptr) return false;
  const auto n = static_cast<std::size_t>(static_cast<const char*>(end) - text);
  std::uint8_t storage[kBodyLead + kMaxEncodedDigits / 3];
  std::memset(storage, 0, kBodyLead);
  const bool decoded = DecodeKnownLengthOn(path, text, n, storage + kBodyLead, result);
  Wipe(storage + kBodyLead, n / 3);
  return decoded;
}

bool DecodeCopy(const char* text, std::size_t length, ShortText& result) noexcept {
  result.bytes[0] = 0;
  if (text == nullptr || length > kMaxEncodedDigits) return false;
  // No triple with a zero byte in it reads, so the copy's zero bytes need no search. The copy,
  // its terminator, the room the vector pass reads and the triples' values lie in one buffer,
  // which one wipe clears.
  std::uint8_t work[kMaxEncodedDigits + 1 + kBodyLead + kMaxEncodedDigits / 3];
  if (length != 0) std::memcpy(work, text, length);
  std::memset(work + length, 0, 1 + kBodyLead);
  std::uint8_t* const values = work + length + 1 + kBodyLead;
  const bool decoded =
      DecodeKnownLengthOn(ChosenPath(), reinterpret_cast<char*>(work), length, values, result);
  Wipe(work, length + 1 + kBodyLead + length / 3);
  return decoded;
}

bool IsEncoderForm(const char* text, std::size_t length) noexcept {
  const std::size_t triples = length / 3;
  if (length % 3 != 0 || triples < 3 || length > EncodedLength(kMaxEncodablePassword)) return false;
  // Only the two values that give the length are kept, so nothing of the password stays behind.
  std::uint8_t lengthByte = 0;
  std::uint8_t tailSalt = 0;
  for (std::size_t t = 0; t < triples; ++t) {
    const auto* const c = reinterpret_cast<const std::uint8_t*>(text + 3 * t);
    std::uint8_t byte;
    if (!EncoderFormValue(c, byte)) return false;
    // What the encoder writes: a first character 1 or 2 exactly for the values of 100 and more
    // (so that "256" to "299", read as 0 to 43, are not its form), a mask digit 3 to 9 for the
    // others.
    if (c[0] < '1' || c[0] > '9' || (c[0] <= '2') != (byte >= 100)) return false;
    if (t == 1) lengthByte = byte;
    if (t == triples - 1) tailSalt = byte;
  }
  return static_cast<std::size_t>(lengthByte ^ tailSalt) == triples - 3;
}

bool DecodeChecked(char* text, ShortText& result) noexcept {
  return DecodeCheckedOn(ChosenPath(), text, result);
}

ShortText DecodePassword(char* text) noexcept {
  ShortText result;
  DecodeChecked(text, result);
  return result;
}

}  // namespace pwscramble
