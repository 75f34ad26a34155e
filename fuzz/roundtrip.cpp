// Any password of 0 to 254 bytes and any millisecond count: EncodePasswordSeeded writes
// 3 * (L + 3) decimal digits in triples of values 0 to 255 that begin with 1 or 2 exactly when
// the value is 100 or more; EncodePasswordInto writes the same text, with its zero, into a
// buffer of exactly that size; and DecodePassword, like DecodePasswordCopy, gives the password
// back byte for byte. The C interface's pwscramble_encode_seeded writes the same text into a
// buffer of exactly that size and pwscramble_decode reads the password back. A 255-byte password
// writes the two salt triples alone, which decode to the empty text. The target aborts
// (__builtin_trap) as soon as one of these fails.
//
// Input: the first four bytes are the millisecond count (little-endian, missing bytes 0), the
// rest is the password, cut to 255 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pwscramble/codec.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/text.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr std::size_t kCountBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pwscramble::ShortText;

  std::uint32_t msCount = 0;
  for (std::size_t i = 0; i < kCountBytes && i < size; ++i)
    msCount |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  const std::size_t rest = size > kCountBytes ? size - kCountBytes : 0;
  const std::size_t length =
      rest < pwscramble::kShortTextCapacity ? rest : pwscramble::kShortTextCapacity;

  ShortText password;
  pwscramble::AssignText(password, rest != 0 ? data + kCountBytes : nullptr, length);
  Require(pwscramble::Length(password) == length);
  const ShortText kept = password;

  char* const encoded = pwscramble::EncodePasswordSeeded(password, msCount);
  Require(encoded != nullptr);
  const std::size_t digits = std::strlen(encoded);
  const std::size_t expected = length <= pwscramble::kMaxPasswordLength ? 3 * (length + 3) : 6;
  Require(digits == expected);
  Require(digits == pwscramble::EncodedLength(length));
  for (std::size_t t = 0; t < digits; t += 3) {
    for (std::size_t i = t; i < t + 3; ++i)
      Require(encoded[i] >= '0' && encoded[i] <= '9');
    const int value = (encoded[t + 1] - '0') * 10 + (encoded[t + 2] - '0');
    if (encoded[t] == '1' || encoded[t] == '2')
      Require((encoded[t] - '0') * 100 + value <= 255);
    else
      Require(encoded[t] >= '3');
  }

  // Exactly the room the text needs, so that the sanitizer sees a write behind it.
  auto* into = static_cast<char*>(std::malloc(expected + 1));
  Require(into != nullptr);
  Require(pwscramble::EncodePasswordInto(password, msCount, into) == expected);
  Require(std::memcmp(into, encoded, expected + 1) == 0);
  Require(pwscramble::TextEqual(password, kept));

  const ShortText fromCopy = pwscramble::DecodePasswordCopy(static_cast<const char*>(into));
  const ShortText decoded = pwscramble::DecodePassword(encoded);
  if (length <= pwscramble::kMaxPasswordLength) {
    Require(pwscramble::TextEqual(decoded, password));
  } else {
    Require(pwscramble::Length(decoded) == 0);
  }
  Require(pwscramble::TextEqual(fromCopy, decoded));

  // The C interface refuses the 255-byte password that the C++ encoder writes as salts alone.
  char* const viaC = static_cast<char*>(std::malloc(expected + 1));
  Require(viaC != nullptr);
  const int written =
      pwscramble_encode_seeded(password.bytes + 1, length, msCount, viaC, expected + 1);
  unsigned char out[PWSCRAMBLE_DECODED_MAX];
  if (length <= pwscramble::kMaxPasswordLength) {
    Require(written == static_cast<int>(expected));
    Require(std::memcmp(viaC, into, expected + 1) == 0);
    Require(pwscramble_decode(viaC, out) == static_cast<int>(length));
    Require(std::memcmp(out, password.bytes + 1, length) == 0);
  } else {
    Require(written == PWSCRAMBLE_ERROR_TOO_LONG);
  }
  std::free(viaC);

  std::free(into);
  pwscramble::ReleaseText(encoded);
  return 0;
}
