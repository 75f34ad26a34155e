// SPDX-License-Identifier: MIT
// The decoder, written once for every path: the reading of the triples, the checks and the
// writing of the password, as templates over the path's kind, which decoder.cpp instantiates for
// the scalar path and vector_avx2.cpp and vector_sse41.cpp, inside functions built for their
// targets, for the vector paths, so that each path's decoding is one function with its loops
// inlined. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_DECODER_CORE_H
#define PWSCRAMBLE_CODEC_DECODER_CORE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/clear.h"
#include "codec/internal.h"
#include "codec/paths.h"
#include "codec/steps.h"

namespace pwscramble::decoding {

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

// The loops of path kind K.
template <PathKind K>
inline std::size_t ReadTriples(const char* text, std::size_t count, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  if constexpr (K == PathKind::kAvx2) return ReadTriplesAvx2(text, count, out);
  if constexpr (K == PathKind::kSse41) return ReadTriplesSse41(text, count, out);
#endif
  return ReadTriplesScalar(text, count, out);
}

template <PathKind K>
inline void UnscrambleBody(const std::uint8_t* body, std::uint8_t n, std::uint8_t evenSalt,
                           std::uint8_t oddSalt, std::uint8_t* out) noexcept {
#if PWSCRAMBLE_HAVE_VECTOR_PATHS
  if constexpr (K == PathKind::kAvx2) return UnscrambleBodyAvx2(body, n, evenSalt, oddSalt, out);
  if constexpr (K == PathKind::kSse41) return UnscrambleBodySse41(body, n, evenSalt, oddSalt, out);
#endif
  UnscrambleBodyScalar(body, n, evenSalt, oddSalt, out);
}

// The reading of the n bytes of text on path kind K, so that each decode picks its path once:
// the triples' values land at values, which has kBodyLead zero bytes before it that the vector
// pass may read. Returns the password's length, or PWSCRAMBLE_ERROR_NOT_ENCODED for a text that
// does not decode. A text decodes when every triple reads, so its triples are read once each, in
// order: runs of triples in the encoder's form through the path's loop, any other by the general
// rule.
template <PathKind K>
int ReadValues(const char* text, std::size_t n, std::uint8_t* values) noexcept {
  if (n == 0 || n % 3 != 0) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  const std::size_t triples = n / 3;
  if (triples < 3) return PWSCRAMBLE_ERROR_NOT_ENCODED;  // no body triple, so no length byte
  std::size_t t = ReadTriples<K>(text, triples, values);
  while (t < triples) {
    const int value = TripleValue(text + 3 * t);
    if (value < 0) return value;
    values[t] = static_cast<std::uint8_t>(value);
    ++t;
    t += ReadTriples<K>(text + 3 * t, triples - t, values + t);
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
template <PathKind K>
inline void WritePassword(const std::uint8_t* values, std::size_t triples, std::uint8_t length,
                          std::uint8_t* out) noexcept {
  UnscrambleBody<K>(values + 1, length, values[triples - 1], values[0], out);
}

// Room for the kBodyLead bytes before the values and the most triples a text has.
inline constexpr std::size_t kValuesRoom = kBodyLead + kMaxEncodedDigits / 3;

template <PathKind K>
int DecodeInto(const char* text, std::size_t n, std::uint8_t* out, std::size_t outSize) noexcept {
  if (n > kMaxEncodedDigits) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  alignas(kClearBlock) std::uint8_t storage[kValuesRoom + kClearBlock];
  std::memset(storage, 0, kBodyLead);
  std::uint8_t* const values = storage + kBodyLead;
  int status = ReadValues<K>(text, n, values);
  if (status >= 0 && static_cast<std::size_t>(status) > outSize) {
    status = PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  } else if (status >= 0) {
    WritePassword<K>(values, n / 3, static_cast<std::uint8_t>(status), out);
  }
  ClearBlocks(values, n / 3);
  return status;
}

}  // namespace pwscramble::decoding

#endif  // PWSCRAMBLE_CODEC_DECODER_CORE_H
