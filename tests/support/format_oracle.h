// SPDX-License-Identifier: MIT
// The encoded-text format read as it is written down, for the tests and the fuzz targets to hold
// the codec to: the scramble as the scramble table states it, the triple rule as its table of
// forms states it, and the decoding of a whole text from those two. It shares no code with the
// library beyond the scramble table's constants, so that a fault in the codec's faster ways of
// doing the same shows as a disagreement.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_FORMAT_ORACLE_H
#define PWSCRAMBLE_TESTS_SUPPORT_FORMAT_ORACLE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/internal.h"

namespace pwscramble_oracle {

// A rotation written out bit by bit, sharing no arithmetic with the codec's multiply-and-fold.
inline std::uint8_t RotateLeftByBits(std::uint8_t value, unsigned count) {
  std::uint8_t out = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    if (value & (1u << bit)) out = static_cast<std::uint8_t>(out | (1u << ((bit + count) % 8)));
  return out;
}

// The first rule of the rotation schedule that matches position i.
inline std::size_t RuleOf(std::size_t i) {
  std::size_t r = 0;
  while (i % pwscramble::codec::RotationSchedule[r].divisor != 0)
    ++r;
  return r;
}

// The rotation of position i, as a count of bits to the left.
inline unsigned LeftRotationOf(std::size_t i) {
  const pwscramble::codec::RotationRule& rule = pwscramble::codec::RotationSchedule[RuleOf(i)];
  return rule.direction == pwscramble::codec::RotationDirection::kLeft ? rule.amount
                                                                       : 8u - rule.amount;
}

inline bool MixesLength(std::size_t i) {
  return i % pwscramble::codec::LengthMixRule.period == pwscramble::codec::LengthMixRule.residue;
}

inline void Reverse(pwscramble::codec::ShortText& text) {
  const std::uint8_t n = text.bytes[0];
  for (std::size_t i = 1; i <= n / 2; ++i) {
    const std::uint8_t swapped = text.bytes[i];
    text.bytes[i] = text.bytes[n + 1 - i];
    text.bytes[n + 1 - i] = swapped;
  }
}

// The forward scramble of bytes 1 to n (n = byte 0) in place: at each position in ascending
// order the length mix where the rule selects it, then the first matching rule's rotation; then
// the content is reversed. Byte 0 and the bytes after n are neither read nor written.
inline void ScrambleForward(pwscramble::codec::ShortText& text) {
  const std::uint8_t n = text.bytes[0];
  for (std::size_t i = 1; i <= n; ++i) {
    std::uint8_t b = text.bytes[i];
    if (MixesLength(i)) b = static_cast<std::uint8_t>(b ^ n);
    text.bytes[i] = RotateLeftByBits(b, LeftRotationOf(i));
  }
  Reverse(text);
}

// The inverse: the reversal first, then at each position the rotation back and the length mix.
inline void ScrambleInverse(pwscramble::codec::ShortText& text) {
  const std::uint8_t n = text.bytes[0];
  Reverse(text);
  for (std::size_t i = 1; i <= n; ++i) {
    std::uint8_t b = RotateLeftByBits(text.bytes[i], 8 - LeftRotationOf(i));
    if (MixesLength(i)) b = static_cast<std::uint8_t>(b ^ n);
    text.bytes[i] = b;
  }
}

// The triple rule by its table of forms: after a first character above '2' is taken as '0',
// "ddd", " dd", "  d", "+dd", "-dd", " +d", " -d" read in decimal, "$hh", " $h", "+$h", "-$h" in
// hexadecimal (either case), a minus sign negating; the byte is the value modulo 256. Every other
// three characters are no triple.
inline std::optional<std::uint8_t> TripleByRule(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  if (a > '2') a = '0';
  const auto decimal = [](std::uint8_t x) { return x >= '0' && x <= '9' ? x - '0' : -1; };
  const auto hexadecimal = [&](std::uint8_t x) {
    if (x >= 'a' && x <= 'f') return x - 'a' + 10;
    if (x >= 'A' && x <= 'F') return x - 'A' + 10;
    return decimal(x);
  };
  const auto sign = [](std::uint8_t x) { return x == '-' ? -1 : x == '+' ? 1 : 0; };
  int value;
  if (decimal(a) >= 0 && decimal(b) >= 0 && decimal(c) >= 0) {
    value = 100 * decimal(a) + 10 * decimal(b) + decimal(c);
  } else if (a == ' ' && decimal(b) >= 0 && decimal(c) >= 0) {
    value = 10 * decimal(b) + decimal(c);
  } else if (a == ' ' && b == ' ' && decimal(c) >= 0) {
    value = decimal(c);
  } else if (sign(a) != 0 && decimal(b) >= 0 && decimal(c) >= 0) {
    value = sign(a) * (10 * decimal(b) + decimal(c));
  } else if (a == ' ' && sign(b) != 0 && decimal(c) >= 0) {
    value = sign(b) * decimal(c);
  } else if (a == '$' && hexadecimal(b) >= 0 && hexadecimal(c) >= 0) {
    value = 16 * hexadecimal(b) + hexadecimal(c);
  } else if (a == ' ' && b == '$' && hexadecimal(c) >= 0) {
    value = hexadecimal(c);
  } else if (sign(a) != 0 && b == '$' && hexadecimal(c) >= 0) {
    value = sign(a) * hexadecimal(c);
  } else {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(((value % 256) + 256) % 256);
}

inline std::optional<std::uint8_t> TripleByRule(std::string_view three) {
  return TripleByRule(static_cast<std::uint8_t>(three[0]), static_cast<std::uint8_t>(three[1]),
                      static_cast<std::uint8_t>(three[2]));
}

// The password that a text (without its line end) decodes to by the format: whole triples, 3
// to 258 of them, every one read by the rule; the lead salt, then the body, whose first byte is
// the length, then the tail salt; body byte k takes the tail salt when k is odd and the lead salt
// when it is even; a length beyond the body's other bytes is no text; the password is the
// inverse scramble of the first length bytes after the length byte.
inline std::optional<std::string> DecodeByFormat(std::string_view text) {
  if (text.size() % 3 != 0 || text.size() < 9 || text.size() > pwscramble::codec::kMaxEncodedDigits)
    return std::nullopt;
  std::vector<std::uint8_t> values;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    const std::optional<std::uint8_t> value = TripleByRule(text.substr(at, 3));
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  const std::size_t bodyCount = values.size() - 2;
  const std::uint8_t salts[2] = {values.front(), values.back()};  // [k % 2] for body byte k
  const auto length = static_cast<std::uint8_t>(values[1] ^ salts[1]);
  if (length > bodyCount - 1) return std::nullopt;
  pwscramble::codec::ShortText work{};
  work.bytes[0] = length;
  for (std::size_t k = 2; k <= std::size_t{length} + 1; ++k)
    work.bytes[k - 1] = static_cast<std::uint8_t>(values[k] ^ salts[k % 2]);
  ScrambleInverse(work);
  return std::string(reinterpret_cast<const char*>(work.bytes + 1), length);
}

// The seal's hash of a line's values as the format's manual page states it, a value at a time:
// eight values to a little-endian chunk, the last one padded with zero bytes, each chunk mixed
// into a state that starts from the count of values, then SplitMix64's finaliser.
inline std::uint64_t SealHashByRule(const std::vector<std::uint8_t>& values) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ values.size();
  for (std::size_t chunk = 0; chunk * 8 < values.size(); ++chunk) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < 8 && chunk * 8 + i < values.size(); ++i)
      c += static_cast<std::uint64_t>(values[chunk * 8 + i]) << (8 * i);
    h = (h ^ c) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

// The mask digit ('3' to '9') that the seal gives triple t, counted from 1, of a line of hash h.
inline char SealDigitByRule(std::uint64_t h, std::size_t t) {
  std::uint32_t x = static_cast<std::uint32_t>((h & 0xFFFFFFFFu) ^ (h >> 32));
  x += static_cast<std::uint32_t>(t) * 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return static_cast<char>('3' + (x >> 16) * 7 / 65536);
}

// The values of a text in the encoder's own form, or nothing for any other text: whole triples,
// 3 to 257 of them, each three decimal digits of which the first is not 0, a number of 100 to 255
// exactly when the first digit is 1 or 2 (a mask digit 3 to 9 leads the others), and a length
// byte that gives a password as long as the body holds.
inline std::optional<std::vector<std::uint8_t>> EncoderFormValues(std::string_view text) {
  if (text.size() % 3 != 0 || text.size() < 9 || text.size() > 3 * 257) return std::nullopt;
  std::vector<std::uint8_t> values;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    for (std::size_t i = 0; i < 3; ++i)
      if (text[at + i] < '0' || text[at + i] > '9') return std::nullopt;
    const int first = text[at] - '0';
    const int rest = 10 * (text[at + 1] - '0') + text[at + 2] - '0';
    if (first == 0) return std::nullopt;
    if (first <= 2 && 100 * first + rest > 255) return std::nullopt;
    values.push_back(static_cast<std::uint8_t>(first <= 2 ? 100 * first + rest : rest));
  }
  if (static_cast<std::size_t>(values[1] ^ values.back()) != values.size() - 3) return std::nullopt;
  return values;
}

// A text in the encoder's own form whose every mask digit is the one its seal gives.
inline bool SealedByRule(std::string_view text) {
  const std::optional<std::vector<std::uint8_t>> values = EncoderFormValues(text);
  if (!values) return false;
  const std::uint64_t h = SealHashByRule(*values);
  for (std::size_t t = 1; t <= values->size(); ++t)
    if (text[3 * (t - 1)] > '2' && text[3 * (t - 1)] != SealDigitByRule(h, t)) return false;
  return true;
}

}  // namespace pwscramble_oracle

#endif  // PWSCRAMBLE_TESTS_SUPPORT_FORMAT_ORACLE_H
