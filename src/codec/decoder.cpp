#include <cstring>

#include "codec/decode.h"
#include "codec/scramble.h"
#include "pwscramble/codec.h"

namespace pwscramble {

namespace {

constexpr bool IsDecimal(std::uint8_t c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr int HexValue(std::uint8_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The reading rule for the three characters once the first one has been rewritten: blanks,
// an optional sign, then '$' and hexadecimal digits or decimal digits, up to the end.
TripleReading ReadNumber(const std::uint8_t* c) noexcept {
  std::size_t i = 0;
  while (i < 3 && c[i] == ' ')
    ++i;
  if (i == 3) return {false, 0};
  bool negative = false;
  if (c[i] == '+' || c[i] == '-') {
    negative = c[i] == '-';
    if (++i == 3) return {false, 0};
  }
  int value = 0;
  if (c[i] == '$') {
    if (++i == 3) return {false, 0};
    for (; i < 3; ++i) {
      const int digit = HexValue(c[i]);
      if (digit < 0) return {false, 0};
      value = value * 16 + digit;
    }
  } else {
    for (; i < 3; ++i) {
      if (!IsDecimal(c[i])) return {false, 0};
      value = value * 10 + (c[i] - '0');
    }
  }
  if (negative) value = -value;
  return {true, static_cast<std::uint8_t>(value & 0xFF)};
}

// ParseTriple with a fast path for the form the encoder writes: a hundreds digit 0 to 2 (or a
// character above '2' standing for 0) and two decimal digits.
inline TripleReading ReadTriple(char* triple) noexcept {
  auto* c = reinterpret_cast<std::uint8_t*>(triple);
  std::uint8_t first = c[0];
  if (first > '2') {
    c[0] = '0';
    first = '0';
  }
  if (first >= '0' && IsDecimal(c[1]) && IsDecimal(c[2]))
    return {true,
            static_cast<std::uint8_t>((first - '0') * 100 + (c[1] - '0') * 10 + (c[2] - '0'))};
  return ReadNumber(c);
}

}  // namespace

TripleReading ParseTriple(char* triple) noexcept {
  return ReadTriple(triple);
}

bool DecodeChecked(char* text, ShortText& result) noexcept {
  MakeEmpty(result);
  if (text == nullptr) return false;

  // Counting stops past the longest readable text, so a huge text costs no more than that.
  std::size_t n = 0;
  while (n <= kMaxEncodedDigits && text[n] != '\0')
    ++n;
  if (n == 0 || n % 3 != 0 || n > kMaxEncodedDigits) return false;

  const TripleReading tail = ReadTriple(text + n - 3);
  if (!tail.ok) return false;
  const TripleReading lead = ReadTriple(text);
  if (!lead.ok) {
    text[3] = '\0';
    return false;
  }

  // One or two triples hold no body triple; the count is unsigned, so test before subtracting.
  if (n / 3 < 3) return false;
  const std::size_t bodyCount = n / 3 - 2;

  // Body byte k lands at position k - 1, so the length byte is the work buffer's own length.
  ShortText work;
  for (std::size_t k = 1; k <= bodyCount; ++k) {
    char* triple = text + 3 * k;
    const TripleReading body = ReadTriple(triple);
    if (!body.ok) {
      triple[3] = '\0';
      return false;
    }
    const std::uint8_t salt = k % 2 == 1 ? tail.byte : lead.byte;
    work.bytes[k - 1] = static_cast<std::uint8_t>(body.byte ^ salt);
  }

  // A length beyond the bytes that follow it means a damaged text: reject it rather than
  // invent the missing bytes.
  const std::size_t length = work.bytes[0];
  if (length > bodyCount - 1) return false;

  ScrambleInverse(work);
  std::memcpy(result.bytes, work.bytes, length + 1);
  return true;
}

ShortText DecodePassword(char* text) noexcept {
  ShortText result;
  DecodeChecked(text, result);
  return result;
}

ShortText DecodePasswordCopy(std::string_view text) noexcept {
  // One byte more than the decoder reads, so that a longer text is still seen as too long.
  char copy[kMaxEncodedDigits + 2];
  std::size_t n = 0;
  while (n < text.size() && n <= kMaxEncodedDigits && text[n] != '\0') {
    copy[n] = text[n];
    ++n;
  }
  copy[n] = '\0';
  return DecodePassword(copy);
}

ShortText DecodePasswordCopy(const char* text) noexcept {
  if (text == nullptr) {
    ShortText empty;
    MakeEmpty(empty);
    return empty;
  }
  std::size_t n = 0;
  while (n <= kMaxEncodedDigits && text[n] != '\0')
    ++n;
  return DecodePasswordCopy(std::string_view(text, n));
}

}  // namespace pwscramble
