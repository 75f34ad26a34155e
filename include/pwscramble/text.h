// pwscramble text types: the length-prefixed ShortText and the zero-terminated CText.
//
// Nothing in this header allocates, throws, exits or keeps state; every function works on the
// values it is given and touches no memory beyond them.
#ifndef PWSCRAMBLE_TEXT_H
#define PWSCRAMBLE_TEXT_H

#include <cstddef>
#include <cstdint>

namespace pwscramble {

// Most content bytes a ShortText holds.
inline constexpr std::size_t kShortTextCapacity = 255;

// A length-prefixed text: bytes[0] is the length n (0 to 255), bytes[1] to bytes[n] the content.
// Positions are counted from 1; bytes after position n carry no meaning and may be anything.
// A plain aggregate: copying it copies 256 bytes, and a default-constructed one is not
// initialised (set the length before use, or write ShortText t{} for an all-zero one).
struct ShortText {
  std::uint8_t bytes[kShortTextCapacity + 1];
};

// A zero-terminated text in a heap buffer, as EncodePassword returns it. Its receiver owns it
// and gives it back with ReleaseText (declared in codec.h), which accepts nullptr.
using CText = char*;

// The length byte of text, 0 to 255.
constexpr std::size_t Length(const ShortText& text) noexcept {
  return text.bytes[0];
}

// The empty text (length 0; the other bytes are left as they are).
constexpr void MakeEmpty(ShortText& text) noexcept {
  text.bytes[0] = 0;
}

// Sets text to the first min(count, capacity) bytes of data; capacity above 255 counts as 255.
// data may be null only when count is 0. Reads exactly that many bytes of data; writes bytes 0 to
// the new length of text and nothing else.
void AssignText(ShortText& text, const std::uint8_t* data, std::size_t count,
                std::size_t capacity = kShortTextCapacity) noexcept;

// Sets text to the bytes of a zero-terminated string up to its zero byte, keeping at most
// capacity of them (at most 255). Never reads past the zero byte or past capacity bytes.
void AssignText(ShortText& text, const char* zeroTerminated,
                std::size_t capacity = kShortTextCapacity) noexcept;

// A ShortText holding the characters of a string literal (at most 255 of them), for constants.
template <std::size_t N>
constexpr ShortText ShortTextOf(const char (&literal)[N]) noexcept {
  static_assert(N >= 1 && N - 1 <= kShortTextCapacity, "a ShortText holds at most 255 bytes");
  ShortText text{};
  for (std::size_t i = 0; i + 1 < N; ++i)
    text.bytes[i + 1] = static_cast<std::uint8_t>(literal[i]);
  text.bytes[0] = static_cast<std::uint8_t>(N - 1);
  return text;
}

// head followed by tail, keeping at most 255 bytes: the bytes of tail that do not fit are dropped.
ShortText Concat(const ShortText& head, const ShortText& tail) noexcept;

// True when a and b have the same length and the same content bytes; bytes after the length
// play no part. Bytes are compared as they are: no case folding, no trimming.
bool TextEqual(const ShortText& a, const ShortText& b) noexcept;

// Most characters ZeroPad's working text holds, and so the widest width it pads to.
inline constexpr std::size_t kZeroPadCapacity = 30;

// The decimal digits of value (no sign, no blanks; 0 gives "0"), with the digit 0 put in front
// until the text is width characters long. width above 30 counts as 30; a text that already has
// width characters or more is returned whole, so no digit is ever cut off. value must not be
// negative; a negative value gives the digits of its magnitude.
constexpr ShortText ZeroPad(std::int32_t value, std::uint8_t width) noexcept {
  // Digits are produced lowest first into a scratch area, then copied behind the padding.
  std::uint8_t digits[10] = {};
  std::size_t count = 0;
  std::uint32_t rest =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[count++] = static_cast<std::uint8_t>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  const std::size_t target = width < kZeroPadCapacity ? width : kZeroPadCapacity;
  const std::size_t pad = target > count ? target - count : 0;
  ShortText text{};
  for (std::size_t i = 1; i <= pad; ++i)
    text.bytes[i] = '0';
  for (std::size_t i = 0; i < count; ++i)
    text.bytes[pad + 1 + i] = digits[count - 1 - i];
  text.bytes[0] = static_cast<std::uint8_t>(pad + count);
  return text;
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_TEXT_H
