// SPDX-License-Identifier: MIT
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "codec/clear.h"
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

// EncoderFormValue, and in a text decoded in place the first character above '2' rewritten to
// '0' as the decoder leaves it; a text read as it is (const) is left so.
inline bool ReadEncoderFormTriple(std::uint8_t* c, std::uint8_t& byte) noexcept {
  if (!EncoderFormValue(c, byte)) return false;
  c[0] = kCharacters.rewritten[c[0]];
  return true;
}

inline bool ReadEncoderFormTriple(const std::uint8_t* c, std::uint8_t& byte) noexcept {
  return EncoderFormValue(c, byte);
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

// The same value of a triple that stays as it is: the general rule reads a copy of it.
inline int TripleValue(const char* triple) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(triple);
  std::uint8_t byte;
  if (EncoderFormValue(c, byte)) return byte;
  const std::uint8_t copy[3] = {c[0] > '2' ? std::uint8_t{'0'} : c[0], c[1], c[2]};
  return ReadNumber(copy);
}

// TripleValue, and in a text decoded in place the zero byte behind a triple that fails, which
// the reading leaves there.
inline int TripleValueAt(char* triple) noexcept {
  const int value = TripleValue(triple);
  if (value == kNotATriple) triple[3] = '\0';
  return value;
}

inline int TripleValueAt(const char* triple) noexcept {
  return TripleValue(triple);
}

}  // namespace

TripleReading ParseTriple(char* triple) noexcept {
  const int value = TripleValue(triple);
  return {value != kNotATriple, static_cast<std::uint8_t>(value)};
}

namespace {

// The scalar loop, on a text decoded in place (Char is char) or read as it is (const char).
template <typename Char>
std::size_t ReadTriplesScalarIn(Char* text, std::size_t count, std::uint8_t* out) noexcept {
  constexpr bool kInPlace = !std::is_const_v<Char>;
  using Byte = std::conditional_t<kInPlace, std::uint8_t, const std::uint8_t>;
  auto* const c = reinterpret_cast<Byte*>(text);
  std::size_t k = 0;
  // Two triples a round, with one test for both; the first triple that is not in the form
  // ends the run, and the one-at-a-time loop after this one finds which.
  for (; k + 2 <= count; k += 2) {
    Byte* const t = c + 3 * k;
    const std::uint8_t first0 = t[0];
    const std::uint8_t first1 = t[3];
    const unsigned h0 = kCharacters.hundreds[first0];
    const unsigned d1 = kCharacters.digit[t[1]];
    const unsigned d2 = kCharacters.digit[t[2]];
    const unsigned h1 = kCharacters.hundreds[first1];
    const unsigned d4 = kCharacters.digit[t[4]];
    const unsigned d5 = kCharacters.digit[t[5]];
    if (((h0 | d1 | d2 | h1 | d4 | d5) & kNotInForm) != 0) break;
    if constexpr (kInPlace) {
      t[0] = kCharacters.rewritten[first0];
      t[3] = kCharacters.rewritten[first1];
    }
    out[k] = static_cast<std::uint8_t>(h0 + d1 * 10 + d2);
    out[k + 1] = static_cast<std::uint8_t>(h1 + d4 * 10 + d5);
  }
  while (k < count && ReadEncoderFormTriple(c + 3 * k, out[k]))
    ++k;
  return k;
}

}  // namespace

std::size_t ReadTriplesScalar(char* text, std::size_t count, std::uint8_t* out) noexcept {
  return ReadTriplesScalarIn(text, count, out);
}

std::size_t ReadTriplesScalar(const char* text, std::size_t count, std::uint8_t* out) noexcept {
  return ReadTriplesScalarIn(text, count, out);
}

namespace {

// The loops of path kind K, for a text decoded in place or read as it is.
template <PathKind K, typename Char>
inline std::size_t ReadTriples(Char* text, std::size_t count, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if constexpr (K == PathKind::kAvx2) return ReadTriplesAvx2(text, count, out);
#endif
  return ReadTriplesScalar(text, count, out);
}

template <PathKind K>
inline void UnscrambleBody(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                           std::uint8_t oddSalt, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if constexpr (K == PathKind::kAvx2) return UnscrambleBodyAvx2(body, n, evenSalt, oddSalt, out);
#endif
  UnscrambleBodyScalar(body, n, evenSalt, oddSalt, out);
}

// The reading of the n bytes of text (n, before the terminator, known) on path kind K, so that
// each decode picks its path once: the triples' values land at values, which has kBodyLead zero
// bytes before it that the vector pass may read. Returns the password's length, or kNotATriple
// for a text that does not decode. Char is char for a text decoded in place, which the reading
// changes as the in-place decoder always has, and const char for one read as it is.
template <PathKind K, typename Char>
int ReadValues(Char* text, std::size_t n, std::uint8_t* values) noexcept {
  if (n == 0 || n % 3 != 0) return kNotATriple;

  // The last triple is read first; it is followed by the text's own terminator.
  const int tail = TripleValue(text + n - 3);
  if (tail == kNotATriple) return kNotATriple;

  // Then the others in order, and the last again, which reads as before. Triple t lands at
  // values[t]. Runs of triples in the encoder's form go through the path's loop, the first
  // triple among them; a triple in any other form is read by the general rule, which leaves a
  // zero byte behind one that fails.
  const std::size_t triples = n / 3;
  std::size_t t = ReadTriples<K>(text, triples, values);
  if (t == 0) {
    const int lead = TripleValueAt(text);
    if (lead == kNotATriple) return kNotATriple;
    values[0] = static_cast<std::uint8_t>(lead);
    t = 1 + ReadTriples<K>(text + 3, triples - 1, values + 1);
  }
  if (triples < 3) return kNotATriple;  // no body triple, so no length byte
  while (t < triples - 1) {
    const int value = TripleValueAt(text + 3 * t);
    if (value == kNotATriple) return kNotATriple;
    values[t] = static_cast<std::uint8_t>(value);
    ++t;
    t += ReadTriples<K>(text + 3 * t, triples - t, values + t);
  }

  // The runs stop before the last triple when it is in another form; its value is the one read.
  values[triples - 1] = static_cast<std::uint8_t>(tail);

  // A length beyond the bytes that follow it means a damaged text: it is rejected rather than
  // completed with invented bytes. Body byte 1, the length, takes the tail salt.
  const auto length = static_cast<std::uint8_t>(values[1] ^ values[triples - 1]);
  if (length > triples - 3) return kNotATriple;
  return length;
}

// The password from the values that ReadValues left, written once, to out[0] to out[length -
// 1], in one pass that unsalts, reverses and steps back: the odd body bytes, the length among
// them, take the tail salt, and the even ones the lead salt.
template <PathKind K>
inline void WritePassword(const std::uint8_t* values, std::size_t triples, std::uint8_t length,
                          std::uint8_t* out) noexcept {
  UnscrambleBody<K>(values + 1, length, values[triples - 1], values[0], out);
}

// Room for the kBodyLead bytes before the values and the most triples a text has.
constexpr std::size_t kValuesRoom = kBodyLead + kMaxEncodedDigits / 3;

template <PathKind K>
bool DecodeInPlace(char* text, std::size_t n, ShortText& result) noexcept {
  alignas(kClearBlock) std::uint8_t storage[kValuesRoom + kClearBlock];
  std::memset(storage, 0, kBodyLead);
  std::uint8_t* const values = storage + kBodyLead;
  const int length = ReadValues<K>(text, n, values);
  if (length != kNotATriple) {
    WritePassword<K>(values, n / 3, static_cast<std::uint8_t>(length), result.bytes + 1);
    result.bytes[0] = static_cast<std::uint8_t>(length);
  }
  ClearBlocks(values, n / 3);
  return length != kNotATriple;
}

template <PathKind K>
int DecodeInto(const char* text, std::size_t n, std::uint8_t* out, std::size_t outSize) noexcept {
  if (n > kMaxEncodedDigits) return kNotDecoded;
  alignas(kClearBlock) std::uint8_t storage[kValuesRoom + kClearBlock];
  std::memset(storage, 0, kBodyLead);
  std::uint8_t* const values = storage + kBodyLead;
  int status = ReadValues<K>(text, n, values);
  if (status == kNotATriple) {
    status = kNotDecoded;
  } else if (static_cast<std::size_t>(status) > outSize) {
    status = kOutTooSmall;
  } else {
    WritePassword<K>(values, n / 3, static_cast<std::uint8_t>(status), out);
  }
  ClearBlocks(values, n / 3);
  return status;
}

}  // namespace

bool DecodeCheckedOn(const CodecPath& path, char* text, ShortText& result) noexcept {
  result.bytes[0] = 0;
  if (text == nullptr) return false;
  // Counting stops past the longest readable text, so a huge text costs no more than that.
  const void* const end = std::memchr(text, '\0', kMaxEncodedDigits + 1);
  if (end == nullptr) return false;
  const auto n = static_cast<std::size_t>(static_cast<const char*>(end) - text);
#if PWSCRAMBLE_HAVE_AVX2
  if (path.kind == PathKind::kAvx2) return DecodeInPlace<PathKind::kAvx2>(text, n, result);
#else
  (void)path;
#endif
  return DecodeInPlace<PathKind::kScalar>(text, n, result);
}

int DecodeIntoOn(const CodecPath& path, const char* text, std::size_t length, std::uint8_t* out,
                 std::size_t outSize) noexcept {
#if PWSCRAMBLE_HAVE_AVX2
  if (path.kind == PathKind::kAvx2) return DecodeInto<PathKind::kAvx2>(text, length, out, outSize);
#else
  (void)path;
#endif
  return DecodeInto<PathKind::kScalar>(text, length, out, outSize);
}

int DecodeInto(const char* text, std::size_t length, std::uint8_t* out,
               std::size_t outSize) noexcept {
  return DecodeIntoOn(ChosenPath(), text, length, out, outSize);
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
