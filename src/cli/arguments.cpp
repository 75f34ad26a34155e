#include "cli/arguments.h"

namespace pwscramble {

namespace {

struct ArgumentSpan {
  char* start;  // nullptr when there is no such argument
  std::size_t length;
};

constexpr bool IsSeparator(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32;
}

// The position-th run of bytes above 32. The blank that joins two arguments is a separator, so
// no run crosses from one to the next and each can be scanned on its own.
ArgumentSpan FindArgument(const CommandLineArea& area, int position) noexcept {
  int seen = 0;
  for (int a = 0; a < area.argumentCount; ++a) {
    char* next = area.arguments[a];
    for (;;) {
      while (IsSeparator(*next))
        ++next;
      if (*next == '\0') break;
      char* start = next;
      while (*next != '\0' && !IsSeparator(*next))
        ++next;
      if (++seen == position) return {start, static_cast<std::size_t>(next - start)};
    }
  }
  return {nullptr, static_cast<std::size_t>(seen)};
}

}  // namespace

int ArgumentCount(const CommandLineArea& area) noexcept {
  // Position 0 never matches, so the search counts every argument.
  return static_cast<int>(FindArgument(area, 0).length);
}

ShortText ArgumentAt(const CommandLineArea& area, int position) noexcept {
  ShortText argument;
  MakeEmpty(argument);
  if (position < 1) return argument;
  const ArgumentSpan span = FindArgument(area, position);
  if (span.start != nullptr)
    AssignText(argument, reinterpret_cast<const std::uint8_t*>(span.start), span.length);
  return argument;
}

void WipeArgument(CommandLineArea& area, int position) noexcept {
  if (position < 1) return;
  const ArgumentSpan span = FindArgument(area, position);
  // volatile: the argument memory is read by the kernel for /proc, not by this program, so the
  // compiler must not drop the stores as dead.
  volatile char* byte = span.start;
  for (std::size_t i = 0; span.start != nullptr && i < span.length; ++i)
    byte[i] = 'x';
}

}  // namespace pwscramble
