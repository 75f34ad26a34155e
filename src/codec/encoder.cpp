#include "codec/random.h"
#include "codec/scramble.h"
#include "codec/triple.h"
#include "pwscramble/codec.h"

namespace pwscramble {

std::size_t EncodePasswordInto(const ShortText& password, std::uint32_t msCount,
                               char* out) noexcept {
  const std::uint8_t length = password.bytes[0];

  RandomSource source;
  Reseed(source, msCount);
  const auto leadSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));
  const auto tailSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));

  // The scramble steps every position and then reverses the content, so password position p
  // becomes body byte length + 2 - p. The body bytes are computed here by position, straight
  // from the caller's password with no working copy, in a loop that compilers vectorise; the
  // writing below takes them in reverse. Body bytes that are even take the lead salt, odd ones
  // the tail salt: position p takes the lead salt when length - p is even.
  std::uint8_t body[kMaxPasswordLength + 1];  // by position, 1 to length
  const unsigned bodyLength = length <= kMaxPasswordLength ? length : 0;
  const auto saltFlip = static_cast<std::uint8_t>(leadSalt ^ tailSalt);
  unsigned maskCount = 0;
  for (unsigned p = 1; p <= bodyLength; ++p) {
    const unsigned leadTaken = 0u - ((p ^ length ^ 1u) & 1u);
    const auto salt = static_cast<std::uint8_t>(tailSalt ^ (saltFlip & leadTaken));
    const auto value = static_cast<std::uint8_t>(ForwardStep(password.bytes[p], p, length) ^ salt);
    body[p] = value;
    maskCount += value < 100 ? 1u : 0u;
  }

  // A 255-byte password has no body, not even the length byte: its body count, held in one
  // byte, wraps to 0.
  const bool hasBody = length <= kMaxPasswordLength;
  const auto lengthByte = static_cast<std::uint8_t>(length ^ tailSalt);
  maskCount += (leadSalt < 100 ? 1u : 0u) + (tailSalt < 100 ? 1u : 0u) +
               (hasBody && lengthByte < 100 ? 1u : 0u);

  // One mask digit for each value below 100, drawn in writing order; one more, never used, so
  // that writing may read a digit for every triple.
  std::uint8_t masks[kMaxPasswordLength + 4];
  DrawDigits(source, masks, maskCount);
  masks[maskCount] = 0;

  // In writing order. Each triple's four-byte store puts a zero after it, which the next
  // triple overwrites; the last one is the text's terminator.
  char* next = out;
  std::size_t mask = 0;
  const auto write = [&](std::uint8_t value) noexcept {
    FormatTriple(value, masks[mask], next);
    mask += IsMasked(value);
    next += 3;
  };
  write(leadSalt);
  if (hasBody) write(lengthByte);
  for (unsigned p = bodyLength; p >= 1; --p)
    write(body[p]);
  write(tailSalt);
  return static_cast<std::size_t>(next - out);
}

}  // namespace pwscramble
