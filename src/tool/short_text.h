// SPDX-License-Identifier: MIT
// The tool's operations on the codec's ShortText: assignment with its capacity, constants and
// byte-exact comparison.
#ifndef PWSCRAMBLE_TOOL_SHORT_TEXT_H
#define PWSCRAMBLE_TOOL_SHORT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/internal.h"

namespace pwscramble {

// The codec's text type and the operations on it that the tool takes.
using codec::EncodedLength;
using codec::Length;
using codec::ShortText;

// A zero-terminated text in a heap buffer, as the tool's EncodePassword returns it.
using CText = char*;

// The empty text (length 0; the other bytes are left as they are).
constexpr void MakeEmpty(ShortText& text) noexcept {
  text.bytes[0] = 0;
}

// Sets text to the first min(count, 255) bytes of data; data may be null only when count is 0.
inline void AssignText(ShortText& text, const std::uint8_t* data, std::size_t count) noexcept {
  const std::size_t kept = count < 255 ? count : 255;
  if (kept != 0) std::memcpy(text.bytes + 1, data, kept);
  text.bytes[0] = static_cast<std::uint8_t>(kept);
}

// A ShortText holding the characters of a string literal (at most 255 of them), for constants.
template <std::size_t N>
constexpr ShortText ShortTextOf(const char (&literal)[N]) noexcept {
  static_assert(N >= 1 && N - 1 <= 255, "a ShortText holds at most 255 bytes");
  ShortText text{};
  for (std::size_t i = 0; i + 1 < N; ++i)
    text.bytes[i + 1] = static_cast<std::uint8_t>(literal[i]);
  text.bytes[0] = static_cast<std::uint8_t>(N - 1);
  return text;
}

// True when a and b have the same length and the same content bytes; bytes are compared as they
// are: no case folding, no trimming.
inline bool TextEqual(const ShortText& a, const ShortText& b) noexcept {
  return std::memcmp(a.bytes, b.bytes, Length(a) + 1) == 0;
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_TOOL_SHORT_TEXT_H
