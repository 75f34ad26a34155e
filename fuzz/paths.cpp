// SPDX-License-Identifier: MIT
// The codec's paths against each other and against the format's rules.
//
// Input: a first byte that chooses what the rest is. An even first byte: the rest is a text,
// up to its first zero byte. Every path decodes it in place to the same verdict and result and
// leaves the same bytes; every triple at a multiple of 3 reads by ParseTriple as the triple rule
// below says, written here from the table of forms alone; and the verdict and result are the
// format's: whole triples, 9 to 774 digits, every one of them readable, a length byte within the
// body, and the password the inverse scramble of the unsalted body. An odd first byte: the next
// eight bytes are the seed (little-endian, missing bytes 0) and the rest the password, cut to
// 255 bytes; every path encodes it to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "codec/internal.h"
#include "codec/paths.h"
#include "fuzz_support.h"

namespace {

using pwscramble::CodecPath;
using pwscramble::MaskDigits;
using pwscramble::ShortText;
using pwscramble_fuzz::ContentOf;
using pwscramble_fuzz::HeapBytes;

// The triple rule by its table of forms: after a first character above '2' is taken as '0',
// "ddd", " dd", "  d", "+dd", "-dd", " +d", " -d" read in decimal, "$hh", " $h", "+$h", "-$h" in
// hexadecimal (either case), a minus sign negating; the byte is the value modulo 256.
std::optional<std::uint8_t> TripleByRule(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  if (a > '2') a = '0';
  const auto decimal = [](std::uint8_t x) { return x >= '0' && x <= '9' ? x - '0' : -1; };
  const auto hexadecimal = [&](std::uint8_t x) {
    if (x >= 'a' && x <= 'f') return x - 'a' + 10;
    if (x >= 'A' && x <= 'F') return x - 'A' + 10;
    return decimal(x);
  };
  const auto sign = [](std::uint8_t x) { return x == '-' ? -1 : x == '+' ? 1 : 0; };
  int value;
  if (decimal(a) >= 0 && decimal(b) >= 0 && decimal(c) >= 0) {
    value = 100 * decimal(a) + 10 * decimal(b) + decimal(c);
  } else if (a == ' ' && decimal(b) >= 0 && decimal(c) >= 0) {
    value = 10 * decimal(b) + decimal(c);
  } else if (a == ' ' && b == ' ' && decimal(c) >= 0) {
    value = decimal(c);
  } else if (sign(a) != 0 && decimal(b) >= 0 && decimal(c) >= 0) {
    value = sign(a) * (10 * decimal(b) + decimal(c));
  } else if (a == ' ' && sign(b) != 0 && decimal(c) >= 0) {
    value = sign(b) * decimal(c);
  } else if (a == '$' && hexadecimal(b) >= 0 && hexadecimal(c) >= 0) {
    value = 16 * hexadecimal(b) + hexadecimal(c);
  } else if (a == ' ' && b == '$' && hexadecimal(c) >= 0) {
    value = hexadecimal(c);
  } else if (sign(a) != 0 && b == '$' && hexadecimal(c) >= 0) {
    value = sign(a) * hexadecimal(c);
  } else {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(((value % 256) + 256) % 256);
}

struct Decoding {
  bool accepted;
  ShortText result;
  HeapBytes text;
};

Decoding DecodeOn(const CodecPath& path, std::string_view input) {
  Decoding d{false, {}, HeapBytes::CopyOf(input, true)};
  d.accepted = pwscramble::DecodeCheckedOn(path, d.text.data(), d.result);
  return d;
}

void CheckDecoding(std::string_view input) {
  const std::string_view text = input.substr(0, input.find('\0'));
  Decoding scalar = DecodeOn(pwscramble::ScalarPath(), input);
  for (const CodecPath& vector : pwscramble::VectorPaths()) {
    Decoding other = DecodeOn(vector, input);
    FUZZ_REQUIRE(other.accepted == scalar.accepted);
    FUZZ_REQUIRE(ContentOf(other.result) == ContentOf(scalar.result));
    FUZZ_REQUIRE(std::memcmp(other.text.data(), scalar.text.data(), input.size() + 1) == 0);
  }

  // Every triple by the rule, and what ParseTriple reads and leaves of it.
  const std::size_t triples = text.size() / 3;
  std::vector<std::uint8_t> bytes;
  bool allRead = true;
  for (std::size_t t = 0; t < triples; ++t) {
    const auto* c = reinterpret_cast<const std::uint8_t*>(text.data() + 3 * t);
    const std::optional<std::uint8_t> expected = TripleByRule(c[0], c[1], c[2]);
    char triple[3] = {text[3 * t], text[3 * t + 1], text[3 * t + 2]};
    const pwscramble::TripleReading reading = pwscramble::ParseTriple(triple);
    FUZZ_REQUIRE(reading.ok == expected.has_value());
    if (expected) FUZZ_REQUIRE(reading.byte == *expected);
    FUZZ_REQUIRE(static_cast<std::uint8_t>(triple[0]) == (c[0] > '2' ? '0' : c[0]));
    FUZZ_REQUIRE(triple[1] == text[3 * t + 1] && triple[2] == text[3 * t + 2]);
    allRead = allRead && expected.has_value();
    bytes.push_back(expected.value_or(0));
  }

  // The verdict and the result by the format.
  const bool wholeTriples = text.size() % 3 == 0 && triples >= 3 && triples <= 258;
  if (!wholeTriples || !allRead) {
    FUZZ_REQUIRE(!scalar.accepted);
    return;
  }
  const std::uint8_t lead = bytes.front();
  const std::uint8_t tail = bytes.back();
  ShortText work{};
  for (std::size_t k = 1; k <= triples - 2; ++k)
    work.bytes[k - 1] = static_cast<std::uint8_t>(bytes[k] ^ (k % 2 == 1 ? tail : lead));
  if (work.bytes[0] > triples - 3) {
    FUZZ_REQUIRE(!scalar.accepted);
    return;
  }
  FUZZ_REQUIRE(scalar.accepted);
  pwscramble::ScrambleInverse(work);
  FUZZ_REQUIRE(ContentOf(scalar.result) == ContentOf(work));
}

void CheckEncoding(std::string_view input) {
  std::uint64_t seed = 0;
  const std::size_t seedBytes = input.size() < 8 ? input.size() : 8;
  for (std::size_t i = 0; i < seedBytes; ++i)
    seed |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(input[i])) << (8 * i);
  const ShortText password = pwscramble_fuzz::TextOf(input.substr(seedBytes));
  const std::size_t size = pwscramble::EncodedLength(pwscramble::Length(password)) + 1;
  // Both ways of choosing the mask digits, on every path.
  for (const MaskDigits masks : {MaskDigits::kDrawn, MaskDigits::kSealed}) {
    HeapBytes scalar = HeapBytes::Filled(size, '#');
    FUZZ_REQUIRE(pwscramble::EncodeOn(pwscramble::ScalarPath(), password, seed, masks,
                                      scalar.data()) == size - 1);
    for (const CodecPath& vector : pwscramble::VectorPaths()) {
      HeapBytes other = HeapBytes::Filled(size, '#');
      FUZZ_REQUIRE(pwscramble::EncodeOn(vector, password, seed, masks, other.data()) == size - 1);
      FUZZ_REQUIRE(other.view() == scalar.view());
    }
    // A sealed line of a password the library encodes holds its seal.
    if (masks == MaskDigits::kSealed && pwscramble::Length(password) <= 254)
      FUZZ_REQUIRE(pwscramble::IsSealed(scalar.data(), size - 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    CheckDecoding(rest);
  } else {
    CheckEncoding(rest);
  }
  return 0;
}
