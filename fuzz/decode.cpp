// SPDX-License-Identifier: MIT
// Any bytes into the decoders.
//
// The in-place decoder, on the bytes up to their first zero byte: it never crashes and never
// reads or writes outside that text and its terminator; the only bytes it writes are the digit 0
// over a first character above '2' and zero bytes, so the text never gets longer; DecodePassword
// gives the same result with the same writes; an accepted text is whole triples, 9 to 774 digits,
// and keeps its length, and a second decoding of it gives the same password and changes nothing.
//
// The public decoders, on all the bytes as a line: Decode takes one line end off, refuses a zero
// byte anywhere, and otherwise gives what the in-place decoder gives for the rest; it changes
// none of the line. pwscramble_decode agrees with Decode, writes the password into a buffer of
// exactly its size, refuses one a byte short and writes nothing when it fails. A line that
// IsEncoderForm accepts decodes, to a password of one byte less than its body triples.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "codec/internal.h"
#include "fuzz_support.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

namespace {

using pwscramble::ShortText;
using pwscramble_fuzz::AllBytesAre;
using pwscramble_fuzz::ContentOf;
using pwscramble_fuzz::HeapBytes;

// The in-place decoder's properties on text, the bytes up to the first zero of the input.
void CheckInPlace(std::string_view input) {
  HeapBytes original = HeapBytes::CopyOf(input, true);
  const std::size_t before = std::strlen(original.data());
  HeapBytes text = HeapBytes::CopyOf(input, true);

  ShortText decoded;
  const bool accepted = pwscramble::DecodeChecked(text.data(), decoded);
  const std::size_t length = pwscramble::Length(decoded);
  FUZZ_REQUIRE(accepted || length == 0);

  // Writes stay inside the text and are only the rewritten hundreds digits and zero bytes.
  const std::size_t after = std::strlen(text.data());
  FUZZ_REQUIRE(after <= before);
  for (std::size_t i = 0; i < before; ++i) {
    const auto was = static_cast<unsigned char>(original.data()[i]);
    const char now = text.data()[i];
    FUZZ_REQUIRE(now == original.data()[i] || now == '\0' || (now == '0' && was > '2'));
  }
  FUZZ_REQUIRE(
      std::memcmp(text.data() + before, original.data() + before, input.size() + 1 - before) == 0);

  // DecodePassword is the same decoder without the verdict.
  HeapBytes again = HeapBytes::CopyOf(input, true);
  const ShortText result = pwscramble::DecodePassword(again.data());
  FUZZ_REQUIRE(ContentOf(result) == ContentOf(decoded));
  FUZZ_REQUIRE(std::memcmp(again.data(), text.data(), input.size() + 1) == 0);

  if (!accepted) return;
  // Whole triples: the lead salt, the length, length bytes at least, the tail salt.
  FUZZ_REQUIRE(before % 3 == 0 && before >= 9 && before <= pwscramble::kMaxEncodedDigits);
  FUZZ_REQUIRE(length <= before / 3 - 3);
  FUZZ_REQUIRE(after == before);
  HeapBytes once = HeapBytes::CopyOf(text.view(), true);
  ShortText second;
  FUZZ_REQUIRE(pwscramble::DecodeChecked(text.data(), second));
  FUZZ_REQUIRE(ContentOf(second) == ContentOf(decoded));
  FUZZ_REQUIRE(std::memcmp(once.data(), text.data(), input.size() + 1) == 0);
}

// What the public decoders must give for line: the in-place decoder's result on the line
// without one line end, or nothing when a zero byte is left in it.
std::optional<HeapBytes> ExpectedPassword(std::string_view line) {
  const std::string_view body = pwscramble_fuzz::WithoutOneLineEnd(line);
  if (body.find('\0') != std::string_view::npos) return std::nullopt;
  HeapBytes text = HeapBytes::CopyOf(body, true);
  ShortText decoded;
  if (!pwscramble::DecodeChecked(text.data(), decoded)) return std::nullopt;
  return HeapBytes::CopyOf(ContentOf(decoded));
}

void CheckPublic(std::string_view input) {
  // The caller's line, in a block of exactly its size, with no terminator after it.
  HeapBytes line = HeapBytes::CopyOf(input);
  const std::optional<HeapBytes> expected = ExpectedPassword(input);

  const pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(line.view());
  FUZZ_REQUIRE(decoded.ok() == expected.has_value());
  if (decoded) FUZZ_REQUIRE(decoded->view() == expected->view());
  FUZZ_REQUIRE(line.view() == input);

  // The C decoder into a buffer of exactly the password's size, and into one a byte short.
  const std::size_t size = expected ? expected->size() : pwscramble::kMaxDecodedLength;
  HeapBytes out = HeapBytes::Filled(size, '\x5A');
  const int got = pwscramble_decode(line.data(), line.size(), out.data(), out.size());
  if (expected) {
    FUZZ_REQUIRE(got == static_cast<int>(expected->size()));
    FUZZ_REQUIRE(out.view() == expected->view());
    if (size != 0) {
      HeapBytes shortOut = HeapBytes::Filled(size - 1, '\x5A');
      FUZZ_REQUIRE(pwscramble_decode(line.data(), line.size(), shortOut.data(), size - 1) ==
                   PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL);
      FUZZ_REQUIRE(AllBytesAre(shortOut.view(), '\x5A'));
    }
  } else {
    FUZZ_REQUIRE(got == PWSCRAMBLE_ERROR_NOT_ENCODED);
    FUZZ_REQUIRE(AllBytesAre(out.view(), '\x5A'));
  }
  FUZZ_REQUIRE(line.view() == input);

  if (pwscramble::IsEncoderForm(line.view())) {
    FUZZ_REQUIRE(decoded.ok());
    const std::size_t triples = pwscramble_fuzz::WithoutOneLineEnd(input).size() / 3;
    FUZZ_REQUIRE(decoded->size() == triples - 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckInPlace(input);
  CheckPublic(input);
  return 0;
}
