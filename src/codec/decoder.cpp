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

// The decoder for every text of n digits (n a multiple of 3, 3 to 774): each triple through
// ParseTriple, in the order tail, lead, body, with the writes into text that go with it.
bool DecodeAnyText(char* text, std::size_t n, ShortText& result) noexcept {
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

// What each character adds to a triple of the encoder's form, by its place: the hundreds for
// a first character ('0' to '2', or one above '2' standing for 0), the tens and units for the
// digits. Every other character, the zero byte included, adds kOtherForm, so one test of the
// sum finds any of them.
constexpr unsigned kOtherForm = 0x400;

struct PlaceTable {
  std::uint16_t first[256];
  std::uint16_t tens[256];
  std::uint16_t units[256];
  std::uint8_t rewritten[256];  // a first character as the decoder leaves it: '0' above '2'
};

constexpr PlaceTable MakePlaceTable() noexcept {
  PlaceTable table{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool digit = c >= '0' && c <= '9';
    table.first[c] = static_cast<std::uint16_t>(c < '0'    ? kOtherForm
                                                : c <= '2' ? (c - '0') * 100
                                                           : 0);
    table.tens[c] = static_cast<std::uint16_t>(digit ? (c - '0') * 10 : kOtherForm);
    table.units[c] = static_cast<std::uint16_t>(digit ? c - '0' : kOtherForm);
    table.rewritten[c] = static_cast<std::uint8_t>(c > '2' ? '0' : c);
  }
  return table;
}

constexpr PlaceTable kPlaces = MakePlaceTable();

// The value of the triple at c, 0 to 299, or kOtherForm or more when it has another form.
inline unsigned FastValue(const std::uint8_t* c) noexcept {
  return unsigned{kPlaces.first[c[0]]} + unsigned{kPlaces.tens[c[1]]} +
         unsigned{kPlaces.units[c[2]]};
}

// The decoder for texts of n digits (as for DecodeAnyText) whose triples all have the encoder's
// form, which is every text that EncodePassword writes. Once every triple reads, the outcome no
// longer depends on the order in which they are read, so they are read front to back in one pass,
// first characters rewritten on the way. At the first triple of another form the pass undoes its
// rewrites and leaves the text to DecodeAnyText as it came.
enum class FastOutcome { kDecoded, kRejected, kNotFast };

FastOutcome DecodeFast(char* text, std::size_t n, ShortText& result) noexcept {
  const std::size_t count = n / 3;
  if (count < 3) return FastOutcome::kNotFast;

  auto* const start = reinterpret_cast<std::uint8_t*>(text);
  // The salts are read first, so that the body can be freed of them as it is read; reading is
  // all this does to them, and their first characters are rewritten with the others. Body
  // bytes that are odd take the tail salt, even ones the lead salt.
  const unsigned lead = FastValue(start);
  const unsigned tail = FastValue(start + n - 3);
  if ((lead | tail) >= kOtherForm) return FastOutcome::kNotFast;
  const auto leadSalt = static_cast<std::uint8_t>(lead);
  const auto tailSalt = static_cast<std::uint8_t>(tail);

  // Body byte k is kept at back[count - 1 - k], so that the reversal of the scramble becomes a
  // plain forward pass below. firsts[k - 1] is body triple k's first character as it came, for
  // undoing the rewrites when a later triple turns out to have another form.
  std::uint8_t back[kMaxEncodedDigits / 3];
  std::uint8_t firsts[kMaxEncodedDigits / 3];
  std::uint8_t* triple = start + 3;
  std::uint8_t* stored = back + count - 2;
  std::uint8_t* saved = firsts;
  std::uint8_t* const tailTriple = start + n - 3;
  const auto readBody = [&](std::uint8_t salt) noexcept {
    const std::uint8_t first = triple[0];
    const unsigned value = FastValue(triple);
    if (value >= kOtherForm) return false;
    *stored-- = static_cast<std::uint8_t>(value ^ salt);
    *saved++ = first;
    triple[0] = kPlaces.rewritten[first];
    triple += 3;
    return true;
  };
  // Two at a time, so that each of the pair has its salt without a test.
  bool fast = true;
  while (fast && triple + 3 < tailTriple)
    fast = readBody(tailSalt) && readBody(leadSalt);
  if (fast && triple < tailTriple) fast = readBody(tailSalt);
  if (!fast) {
    const std::uint8_t* first = firsts;
    for (std::uint8_t* undo = start + 3; undo < triple; undo += 3)
      *undo = *first++;
    return FastOutcome::kNotFast;
  }
  start[0] = kPlaces.rewritten[start[0]];
  tailTriple[0] = kPlaces.rewritten[tailTriple[0]];

  const std::size_t bodyCount = count - 2;
  const std::uint8_t length = back[count - 2];
  if (length > bodyCount - 1) return FastOutcome::kRejected;

  // Body byte k is the scrambled byte of work position k - 1, which the reversal takes to
  // position length + 2 - k; so position p reads back[offset + p]. The reversal and the inverse
  // steps are one pass straight into result, which compilers vectorise.
  const std::uint8_t* const scrambled = back + (count - 3 - length);
  for (std::size_t position = 1; position <= length; ++position)
    result.bytes[position] = InverseStep(scrambled[position], position, length);
  result.bytes[0] = length;
  return FastOutcome::kDecoded;
}

}  // namespace

TripleReading ParseTriple(char* triple) noexcept {
  return ReadTriple(triple);
}

bool DecodeChecked(char* text, ShortText& result) noexcept {
  MakeEmpty(result);
  if (text == nullptr) return false;
  // memchr stops at the terminator, so it reads no further than the text; counting stops past
  // the longest readable text, so a huge text costs no more than that.
  const void* const end = std::memchr(text, '\0', kMaxEncodedDigits + 1);
  const std::size_t n = end != nullptr
                            ? static_cast<std::size_t>(static_cast<const char*>(end) - text)
                            : kMaxEncodedDigits + 1;
  if (n == 0 || n % 3 != 0 || n > kMaxEncodedDigits) return false;
  switch (DecodeFast(text, n, result)) {
    case FastOutcome::kDecoded:
      return true;
    case FastOutcome::kRejected:
      return false;
    case FastOutcome::kNotFast:
      break;
  }
  return DecodeAnyText(text, n, result);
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
