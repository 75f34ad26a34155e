/*
 * Fills, joins and compares texts that keep their length in byte 0 and their content from byte 1.
 * What does not fit is cut off without notice, and bytes past the length are left as they were.
 */
#include "pwscramble/text.h"

#include <cstring>

namespace pwscramble {

void AssignText(ShortText& text, const std::uint8_t* data, std::size_t count,
                std::size_t capacity) noexcept {
  // A caller can lower the limit but not raise it past the array.
  if (capacity > kShortTextCapacity) capacity = kShortTextCapacity;
  const std::size_t kept = count < capacity ? count : capacity;
  for (std::size_t i = 0; i < kept; ++i)
    text.bytes[i + 1] = data[i];
  text.bytes[0] = static_cast<std::uint8_t>(kept);
}

// Reads at most capacity bytes, so a longer input needs no zero byte within reach.
void AssignText(ShortText& text, const char* zeroTerminated, std::size_t capacity) noexcept {
  if (capacity > kShortTextCapacity) capacity = kShortTextCapacity;
  std::size_t n = 0;
  while (n < capacity && zeroTerminated[n] != '\0') {
    text.bytes[n + 1] = static_cast<std::uint8_t>(zeroTerminated[n]);
    ++n;
  }
  text.bytes[0] = static_cast<std::uint8_t>(n);
}

ShortText Concat(const ShortText& head, const ShortText& tail) noexcept {
  ShortText joined;
  std::size_t n = Length(head);
  for (std::size_t i = 1; i <= n; ++i)
    joined.bytes[i] = head.bytes[i];
  // The head is kept whole; only the tail is cut.
  for (std::size_t i = 1; i <= Length(tail) && n < kShortTextCapacity; ++i)
    joined.bytes[++n] = tail.bytes[i];
  joined.bytes[0] = static_cast<std::uint8_t>(n);
  return joined;
}

bool TextEqual(const ShortText& a, const ShortText& b) noexcept {
  // The length bytes are compared with the content, so texts of other lengths differ at once.
  return std::memcmp(a.bytes, b.bytes, Length(a) + 1) == 0;
}

}  // namespace pwscramble
