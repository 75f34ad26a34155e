#include "codec/random.h"
#include "codec/scramble.h"
#include "codec/triple.h"
#include "pwscramble/codec.h"
#include "runtime/runtime.h"

namespace pwscramble {

namespace {

// The heap buffer for the encoding of password; the public entry points take the password by
// value, and this passes it on without another 256-byte copy.
CText EncodeToHeap(const ShortText& password, std::uint32_t msCount) noexcept {
  auto* text = static_cast<char*>(HeapAllocate(EncodedLength(Length(password)) + 1));
  EncodePasswordInto(password, msCount, text);
  return text;
}

}  // namespace

std::size_t EncodePasswordInto(const ShortText& password, std::uint32_t msCount,
                               char* out) noexcept {
  const std::uint8_t length = password.bytes[0];

  RandomSource source;
  Reseed(source, msCount);
  const auto leadSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));
  const auto tailSalt = static_cast<std::uint8_t>(RandomBelow(source, 256));

  // The value of every triple in writing order: the lead salt, the body, the tail salt. The body
  // is the length byte followed by the scrambled password. The scramble reverses the content,
  // so body byte i + 1 is the forward step of password position length + 1 - i, computed
  // straight from the caller's password with no working copy. A 255-byte password has no body:
  // its body count, held in one byte, wraps to 0.
  constexpr std::size_t kMostTriples = kMaxPasswordLength + 3;
  std::uint8_t values[kMostTriples];
  std::size_t count = 0;
  values[count++] = leadSalt;
  if (length <= kMaxPasswordLength) {
    values[count++] = static_cast<std::uint8_t>(length ^ tailSalt);
    // Two at a time, so that each of the pair has its salt without a test: body bytes 2, 4, ...
    // take the lead salt, body bytes 3, 5, ... the tail salt.
    std::size_t position = length;
    for (; position >= 2; position -= 2) {
      values[count++] = static_cast<std::uint8_t>(
          ForwardStep(password.bytes[position], position, length) ^ leadSalt);
      values[count++] = static_cast<std::uint8_t>(
          ForwardStep(password.bytes[position - 1], position - 1, length) ^ tailSalt);
    }
    if (position == 1)
      values[count++] =
          static_cast<std::uint8_t>(ForwardStep(password.bytes[1], 1, length) ^ leadSalt);
  }
  values[count++] = tailSalt;

  // One mask digit for each value below 100, drawn in writing order; one more, never used, so
  // that the writing loop may read a digit for every triple.
  unsigned maskCount = 0;
  for (std::size_t t = 0; t < count; ++t)
    maskCount += values[t] < 100 ? 1u : 0u;
  std::uint8_t masks[kMostTriples + 1];
  DrawDigits(source, masks, maskCount);
  masks[maskCount] = 0;

  // Each triple's four-byte store puts a zero after it, which the next triple overwrites; the
  // last one is the text's terminator.
  std::size_t mask = 0;
  for (std::size_t t = 0; t < count; ++t) {
    WriteTriple(values[t], masks[mask], out + 3 * t);
    mask += values[t] < 100 ? 1 : 0;
  }
  return 3 * count;
}

CText EncodePasswordSeeded(ShortText password, std::uint32_t msCount) noexcept {
  return EncodeToHeap(password, msCount);
}

CText EncodePassword(ShortText password) noexcept {
  return EncodeToHeap(password, MillisecondCount());
}

void ReleaseText(CText text) noexcept {
  HeapRelease(text);
}

}  // namespace pwscramble
