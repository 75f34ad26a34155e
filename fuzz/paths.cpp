// SPDX-License-Identifier: MIT
// The codec's implementations against each other and against the format's rules.
//
// Input: a first byte that chooses what the rest is. An even first byte: the rest is a text,
// up to its first zero byte. Every implementation decodes it, read as it is, to the same verdict
// and result and writes nothing after the password; every triple at a multiple of 3 reads as the
// triple rule of the table of forms says (format_oracle.h); and the verdict and result are the
// format's: whole triples, 9 to 774 digits, every one of them readable, a length byte within the
// body, and the password the inverse scramble of the unsalted body; and every implementation's
// checks of the line tell the encoder's form and the seal as the format states them. An odd
// first byte: the next eight bytes are the seed (little-endian, missing bytes 0) and the rest the
// password, cut to 255 bytes; every implementation encodes it to the same bytes, and its checks
// tell the lines, and the sealed line with one digit changed, as the format does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/arch/dispatch.h"
#include "codec/decoder.h"
#include "codec/internal.h"
#include "format_oracle.h"
#include "fuzz_support.h"

namespace {

using pwscramble::codec::Implementation;
using pwscramble::codec::MaskDigits;
using pwscramble::codec::ShortText;
using pwscramble_fuzz::HeapBytes;

struct Decoding {
  int status;
  HeapBytes out;
};

// The decoding of text by implementation, in a block of exactly its size, into a painted block of
// 255 bytes.
Decoding DecodeBy(Implementation implementation, std::string_view text) {
  HeapBytes exact = HeapBytes::CopyOf(text);
  Decoding d{0, HeapBytes::Filled(255, '#')};
  pwscramble::codec::ForceImplementation(implementation);
  d.status = pwscramble::codec::Decode(exact.data(), exact.size(),
                                       reinterpret_cast<std::uint8_t*>(d.out.data()), 255);
  FUZZ_REQUIRE(exact.view() == text);
  return d;
}

std::string_view PasswordOf(const Decoding& d) {
  return d.out.view().substr(0, d.status < 0 ? 0 : static_cast<std::size_t>(d.status));
}

// Every implementation's checks of text against the format's statement of the encoder's form and
// of the seal.
void CheckLineChecks(std::string_view text) {
  const bool inForm = pwscramble_oracle::EncoderFormValues(text).has_value();
  const bool sealed = pwscramble_oracle::SealedByRule(text);
  HeapBytes exact = HeapBytes::CopyOf(text);
  for (const Implementation implementation : pwscramble::codec::Implementations()) {
    pwscramble::codec::ForceImplementation(implementation);
    FUZZ_REQUIRE(pwscramble::codec::IsEncoderForm(exact.data(), exact.size()) == inForm);
    FUZZ_REQUIRE(pwscramble::codec::IsSealed(exact.data(), exact.size()) == sealed);
  }
}

void CheckDecoding(std::string_view text) {
  const Decoding scalar = DecodeBy(Implementation::kScalar, text);
  FUZZ_REQUIRE(scalar.status >= 0 || scalar.status == PWSCRAMBLE_ERROR_NOT_ENCODED);
  // Nothing is written after the password.
  FUZZ_REQUIRE(
      pwscramble_fuzz::AllBytesAre(scalar.out.view().substr(PasswordOf(scalar).size()), '#'));
  for (const Implementation other_implementation : pwscramble::codec::Implementations()) {
    const Decoding other = DecodeBy(other_implementation, text);
    FUZZ_REQUIRE(other.status == scalar.status);
    FUZZ_REQUIRE(other.out.view() == scalar.out.view());
  }

  // Every triple by the rule, as the decoder reads it.
  for (std::size_t t = 0; t < text.size() / 3; ++t) {
    const std::optional<std::uint8_t> expected =
        pwscramble_oracle::TripleByRule(text.substr(3 * t, 3));
    const int value = pwscramble::codec::TripleValue(text.data() + 3 * t);
    FUZZ_REQUIRE(expected ? value == *expected : value == PWSCRAMBLE_ERROR_NOT_ENCODED);
  }

  // The verdict and the result by the format.
  const std::optional<std::string> expected = pwscramble_oracle::DecodeByFormat(text);
  FUZZ_REQUIRE((scalar.status >= 0) == expected.has_value());
  if (expected) FUZZ_REQUIRE(PasswordOf(scalar) == *expected);
  CheckLineChecks(text);
}

void CheckEncoding(std::string_view input) {
  std::uint64_t seed = 0;
  const std::size_t seedBytes = input.size() < 8 ? input.size() : 8;
  for (std::size_t i = 0; i < seedBytes; ++i)
    seed |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(input[i])) << (8 * i);
  const ShortText password = pwscramble_fuzz::TextOf(input.substr(seedBytes));
  const std::size_t size =
      pwscramble::codec::EncodedLength(pwscramble::codec::Length(password)) + 1;
  // Both ways of choosing the mask digits, on every implementation.
  for (const MaskDigits masks : {MaskDigits::kDrawn, MaskDigits::kSealed}) {
    HeapBytes scalar = HeapBytes::Filled(size, '#');
    FUZZ_REQUIRE(pwscramble::codec::scalar::Encode(password.bytes + 1, password.bytes[0], seed,
                                                   masks, scalar.data()) == size - 1);
    for (const Implementation implementation : pwscramble::codec::Implementations()) {
      HeapBytes other = HeapBytes::Filled(size, '#');
      pwscramble::codec::ForceImplementation(implementation);
      FUZZ_REQUIRE(pwscramble::codec::Encode(password.bytes + 1, password.bytes[0], seed, masks,
                                             other.data()) == size - 1);
      FUZZ_REQUIRE(other.view() == scalar.view());
    }
    // A sealed line of a password the library encodes holds its seal, and one digit changed at a
    // place the seed gives is told as the format tells it.
    if (pwscramble::codec::Length(password) <= 254) {
      std::string line(scalar.view().substr(0, size - 1));
      if (masks == MaskDigits::kSealed) FUZZ_REQUIRE(pwscramble_oracle::SealedByRule(line));
      CheckLineChecks(line);
      line[static_cast<std::size_t>(seed % line.size())] =
          static_cast<char>('0' + (seed >> 32) % 10);
      CheckLineChecks(line);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Each check forces every implementation in turn; the codec's own choice is taken back after.
  const Implementation chosen = pwscramble::codec::ChosenImplementation();
  if (data[0] % 2 == 0) {
    CheckDecoding(rest.substr(0, rest.find('\0')));
  } else {
    CheckEncoding(rest);
  }
  pwscramble::codec::ForceImplementation(chosen);
  return 0;
}
