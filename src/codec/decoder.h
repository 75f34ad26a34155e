// SPDX-License-Identifier: MIT
// The decoder and the checks of a line, written once for every implementation: the reading of
// the triples, the checks and the writing of the password, as templates over an implementation's
// kernels (ReadTriples and UnscrambleBody, and where a target reads a whole text at once
// ReadWhole and DecodeOther; ReadEncoderForm and SealHolds for the checks), which each target's
// file instantiates inside its Decode and CheckLine, built for its target, so that each
// implementation's decoding or check is one function with its loops inlined. Internal to the
// codec.
#ifndef PWSCRAMBLE_CODEC_DECODER_H
#define PWSCRAMBLE_CODEC_DECODER_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/clear.h"
#include "codec/format.h"
#include "codec/internal.h"

namespace pwscramble::codec {

// The reading rule for the three characters once the first one has been taken as a digit: blanks,
// an optional sign, then '$' and hexadecimal digits or decimal digits, up to the end. Returns
// the byte or PWSCRAMBLE_ERROR_NOT_ENCODED. Out of line, since the encoder never writes these
// forms.
int ReadNumber(const std::uint8_t* c) noexcept;

// For each character: the hundreds it stands for as a first character (0, 100 or 200 for '0' to
// '2', 0 for everything above '2'), kNotInForm for the characters below '0'; and its value as a
// tens or units digit, kNotInForm for a character that is no digit. Tables, so that the loop tests
// a triple with one test and stores without a branch on the mask digit, which the processor could
// not predict.
inline constexpr unsigned kNotInForm = 0x100;

struct CharacterTable {
  std::uint16_t hundreds[256];
  std::uint16_t digit[256];
};

constexpr CharacterTable MakeCharacterTable() noexcept {
  CharacterTable table{};
  for (unsigned c = 0; c < 256; ++c) {
    table.hundreds[c] = static_cast<std::uint16_t>(c < '0'    ? kNotInForm
                                                   : c == '1' ? 100
                                                   : c == '2' ? 200
                                                              : 0);
    table.digit[c] = static_cast<std::uint16_t>(c >= '0' && c <= '9' ? c - '0' : kNotInForm);
  }
  return table;
}

inline constexpr CharacterTable kCharacters = MakeCharacterTable();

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

// The byte of the three characters at triple by the triple rule, or PWSCRAMBLE_ERROR_NOT_ENCODED
// when they are no triple. The encoder's form is tested first, without a branch on the mask
// digit; the general rule reads a copy, with the first character taken as a digit.
inline int TripleValue(const char* triple) noexcept {
  const auto* const c = reinterpret_cast<const std::uint8_t*>(triple);
  std::uint8_t byte;
  if (EncoderFormValue(c, byte)) return byte;
  const std::uint8_t copy[3] = {c[0] > '2' ? std::uint8_t{'0'} : c[0], c[1], c[2]};
  return ReadNumber(copy);
}

// Room before the body values that a vector implementation's scramble may write and its
// unscrambling may read: they take the body 16 bytes at a time.
inline constexpr std::size_t kBodyLead = 16;

// The reading of the n bytes of text with the kernels K: the triples' values land at values,
// which has kBodyLead zero bytes before it that a vector unscrambling may read. Returns the
// password's length, or PWSCRAMBLE_ERROR_NOT_ENCODED for a text that does not decode. A text
// decodes when every triple reads, so its triples are read once each, in order: runs of triples in
// the encoder's form through the kernels' loop, any other by the general rule.
template <typename K>
int ReadValues(const char* text, std::size_t n, std::uint8_t* values) noexcept {
  if (n == 0 || n % 3 != 0) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  const std::size_t triples = n / 3;
  if (triples < 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;  // no body triple, so no length byte
  std::size_t t = K::ReadTriples(text, triples, values);
  while (t < triples) {
    const int value = TripleValue(text + 3 * t);
    if (value < 0) return value;
    values[t] = static_cast<std::uint8_t>(value);
    ++t;
    t += K::ReadTriples(text + 3 * t, triples - t, values + t);
  }

  // A length beyond the bytes that follow it means a damaged text: it is rejected rather than
  // completed with invented bytes. Body byte 1, the length, takes the tail salt.
  const auto length = static_cast<std::uint8_t>(values[1] ^ values[triples - 1]);
  if (length > triples - 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  return length;
}

// The password from the values that ReadValues left, written once, to out[0] to out[length -
// 1], in one pass that unsalts, reverses and steps back: the odd body bytes, the length among
// them, take the tail salt, and the even ones the lead salt.
template <typename K>
inline void WritePassword(const std::uint8_t* values, std::size_t triples, std::uint8_t length,
                          std::uint8_t* out) noexcept {
  K::UnscrambleBody(values + 1, length, values[triples - 1], values[0], out);
}

// Room for the kBodyLead bytes before the values and the most triples a text has.
inline constexpr std::size_t kValuesRoom = kBodyLead + kMaxEncodedDigits / 3;

// The scalar implementation's unscrambling (arch/scalar.cpp), which its kernels take: the
// inverse scramble of body bytes that are still salted, written to out[0] to out[n - 1]. Position
// i (out[i - 1]) takes body byte n + 1 - i (body[0] is the length byte, body[n] the last),
// unsalted with evenSalt when its index is even and with oddSalt when odd, and stepped back.
// Every implementation's writes exactly those n bytes; a vector one reads the kBodyLead bytes
// before body, which must be readable.
namespace scalar {
void UnscrambleBody(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                    std::uint8_t oddSalt, std::uint8_t* out) noexcept;
}  // namespace scalar

// The end of a decoding of the triples' values at values, after ReadValues gave status: the
// password written when it fits, and the values cleared.
template <typename K>
inline int FinishDecoding(std::uint8_t* values, std::size_t triples, int status, std::uint8_t* out,
                          std::size_t outSize) noexcept {
  if (status >= 0 && static_cast<std::size_t>(status) > outSize) {
    status = PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  } else if (status >= 0) {
    WritePassword<K>(values, triples, static_cast<std::uint8_t>(status), out);
  }
  ClearBlocks(values, triples);
  return status;
}

// Decode (internal.h) with the kernels K, by the general reading of ReadValues.
template <typename K>
int DecodeByRule(const char* text, std::size_t n, std::uint8_t* out, std::size_t outSize) noexcept {
  if (n > kMaxEncodedDigits) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  alignas(kClearBlock) std::uint8_t storage[kValuesRoom + kClearBlock];
  std::memset(storage, 0, kBodyLead);
  std::uint8_t* const values = storage + kBodyLead;
  return FinishDecoding<K>(values, n / 3, ReadValues<K>(text, n, values), out, outSize);
}

// What DecodeWhole returns for a text that it leaves to the general reading: no status.
inline constexpr int kNotReadWhole = INT_MIN;

// Decode (internal.h) for a text of n digits whose triples K::ReadWhole reads all at once, or
// kNotReadWhole when it does not.
template <typename K>
inline int DecodeWhole(const char* text, std::size_t n, std::uint8_t* out,
                       std::size_t outSize) noexcept {
  const std::size_t triples = n / 3;
  // Texts of a length that cannot decode are the general reading's to reject.
  if (n > kMaxEncodedDigits || n % 3 != 0 || triples < 3) return kNotReadWhole;
  alignas(kClearBlock) std::uint8_t storage[kValuesRoom + kClearBlock];
  std::memset(storage, 0, kBodyLead);
  std::uint8_t* const values = storage + kBodyLead;
  if (!K::ReadWhole(text, triples, values)) {
    ClearBlocks(values, triples);
    return kNotReadWhole;
  }
  const auto length = static_cast<std::uint8_t>(values[1] ^ values[triples - 1]);
  const int status = length > triples - 3 ? int{PWSCRAMBLE_ERROR_NOT_ENCODED} : int{length};
  return FinishDecoding<K>(values, triples, status, out, outSize);
}

// Decode (internal.h) with the kernels K. Kernels that can read all of a text's triples at once
// or none (K::ReadWhole, true when it did) leave every other text to their DecodeOther, a call
// of DecodeByRule out of line, made as the decoding's last step, so that the common decoding
// makes no call. Kernels that decode the common texts from registers (K::DecodeHeld,
// kNotReadWhole for the others) leave every other text to their DecodeOther, which then reads
// as DecodeWhole and DecodeByRule do.
template <typename K>
int DecodeWith(const char* text, std::size_t n, std::uint8_t* out, std::size_t outSize) noexcept {
  if constexpr (requires { K::DecodeHeld(text, n, out, outSize); }) {
    const int status = K::DecodeHeld(text, n, out, outSize);
    return status != kNotReadWhole ? status : K::DecodeOther(text, n, out, outSize);
  } else if constexpr (!requires { K::ReadWhole(text, n, out); }) {
    return DecodeByRule<K>(text, n, out, outSize);
  } else {
    const int status = DecodeWhole<K>(text, n, out, outSize);
    return status != kNotReadWhole ? status : K::DecodeOther(text, n, out, outSize);
  }
}

// The scalar implementation's reading of the encoder's own form (arch/scalar.cpp), which its
// kernels take as ReadEncoderForm and the vector ones for what is shorter than their vectors:
// the triples at text, up to count of them, of three decimal digits, the first of them 1 or 2
// exactly for a value of 100 or more and a mask digit 3 to 9 for the others. Stops before the
// first triple that is not, stores the bytes read at out and each first character less '0' at
// firsts, and returns how many triples it read. No implementation's reading writes anything but
// zero bytes after the count values, nor anything after the count first characters.
namespace scalar {
std::size_t ReadEncoderForm(const char* text, std::size_t count, std::uint8_t* out,
                            std::uint8_t* firsts) noexcept;
}  // namespace scalar

// CheckLine (dispatch.h) with the kernels K. K::SealHolds(hash, firsts, count) tells whether each
// of count triples' first characters less '0' is a hundreds digit (at most 2) or 3 + the seal's
// digit of the triple (SealDigitOf of the hash's key); firsts is zero from count up to a
// multiple of K::kFirstsRound.
template <typename K>
bool CheckLineWith(const char* text, std::size_t length, bool sealed) noexcept {
  const std::size_t triples = length / 3;
  if (length % 3 != 0 || triples < 3 || length > EncodedLength(kMaxEncodablePassword)) return false;
  // The values, with room for the zero bytes that a vector reading may store after them and for
  // the hash's padding; the first characters, up to a whole round.
  alignas(kClearBlock) std::uint8_t values[kMaxEncodedDigits / 3 + kClearBlock];
  std::uint8_t firsts[kMaxEncodedDigits / 3 + K::kFirstsRound];
  // The hash's padding goes in before the reading, which writes only zero bytes after the values:
  // a chunk that the reading's last store holds is then loaded straight from that store.
  std::memset(values + triples, 0, 8);
  bool holds = K::ReadEncoderForm(text, triples, values, firsts) == triples &&
               static_cast<std::size_t>(values[1] ^ values[triples - 1]) == triples - 3;
  if (holds && sealed) {
    std::memset(firsts + triples, 0, K::kFirstsRound);
    holds = K::SealHolds(SealHashOfPadded(values, triples), firsts, triples);
  }
  ClearBlocks(values, triples + 8);
  return holds;
}

}  // namespace pwscramble::codec

#endif  // PWSCRAMBLE_CODEC_DECODER_H
