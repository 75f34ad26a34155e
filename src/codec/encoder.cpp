#include "codec/random.h"
#include "codec/scramble.h"
#include "codec/triple.h"
#include "pwscramble/codec.h"
#include "runtime/runtime.h"

namespace pwscramble {

std::size_t EncodePasswordInto(const ShortText& password, std::uint32_t msCount,
                               char* out) noexcept {
  ShortText work;
  const std::uint8_t length = password.bytes[0];
  AssignText(work, password.bytes + 1, length);

  RandomSource source;
  Reseed(source, msCount);
  const auto leadSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));
  const auto tailSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));

  ScrambleForward(work);

  // The body is the length byte followed by the scrambled bytes. Held in one byte, the body
  // count wraps to 0 for a 255-byte password, which then leaves no body at all.
  const auto bodyCount = static_cast<std::uint8_t>(length + 1);

  char* next = out;
  FormatTriple(leadSalt, source, next);
  next += 3;
  for (std::size_t i = 1; i <= bodyCount; ++i) {
    const std::uint8_t plain = i == 1 ? length : work.bytes[i - 1];
    const std::uint8_t salt = i % 2 == 0 ? leadSalt : tailSalt;
    FormatTriple(static_cast<std::uint8_t>(plain ^ salt), source, next);
    next += 3;
  }
  FormatTriple(tailSalt, source, next);
  next += 3;
  *next = '\0';
  return static_cast<std::size_t>(next - out);
}

CText EncodePasswordSeeded(ShortText password, std::uint32_t msCount) noexcept {
  auto* text = static_cast<char*>(HeapAllocate(EncodedLength(Length(password)) + 1));
  EncodePasswordInto(password, msCount, text);
  return text;
}

CText EncodePassword(ShortText password) noexcept {
  return EncodePasswordSeeded(password, MillisecondCount());
}

void ReleaseText(CText text) noexcept {
  HeapRelease(text);
}

}  // namespace pwscramble
