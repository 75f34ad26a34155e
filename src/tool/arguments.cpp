// SPDX-License-Identifier: MIT
#include "tool/arguments.h"

namespace pwscramble {

namespace {

// Bytes 1 to 32 separate arguments and the zero byte ends a text, so an argument is a run of
// bytes above 32.
constexpr bool InArgument(char c) noexcept {
  return static_cast<unsigned char>(c) > 32;
}

}  // namespace

// The blank that joins two argument texts is a separator, so no argument crosses from one text
// to the next and each text can be scanned on its own.
ArgumentPlace FindArgument(const CommandLineArea& area, int position) noexcept {
  int seen = 0;
  for (int a = 0; a < area.argumentCount && position >= 1; ++a) {
    char* next = area.arguments[a];
    for (;;) {
      while (*next != '\0' && !InArgument(*next))
        ++next;
      if (*next == '\0') break;
      char* start = next;
      while (InArgument(*next))
        ++next;
      if (++seen == position) return {start, static_cast<std::size_t>(next - start)};
    }
  }
  return {nullptr, 0};
}

ShortText ArgumentText(const ArgumentPlace& place) noexcept {
  ShortText argument;
  MakeEmpty(argument);
  if (place.start != nullptr)
    AssignText(argument, reinterpret_cast<const std::uint8_t*>(place.start), place.length);
  return argument;
}

void WipeArgument(const ArgumentPlace& place) noexcept {
  if (place.start == nullptr) return;
  // volatile: the argument memory is read by the kernel for /proc, not by this program, so the
  // compiler must not drop the stores as dead. The length is read once: a volatile store may
  // alias place, which the loop would otherwise read again after every byte.
  volatile char* byte = place.start;
  const std::size_t length = place.length;
  // Volatile stores cannot be merged; unrolling at least spares the count and the branch after
  // every byte.
#pragma GCC unroll 8
  for (std::size_t i = 0; i < length; ++i)
    byte[i] = 'x';
}

}  // namespace pwscramble
