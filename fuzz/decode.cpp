// SPDX-License-Identifier: MIT
// Any bytes into the decoders.
//
// The format-level decoder, on all the bytes as they are: the format's verdict and result
// (format_oracle.h), the bytes left as they are, nothing read or written outside its blocks.
//
// The public decoders, on all the bytes as a line: Decode takes one line end off and otherwise
// gives what the format gives for the rest; it changes none of the line. pwscramble_decode agrees
// with Decode, writes the password into a buffer of exactly its size, refuses one a byte short and
// writes nothing when it fails. A line that IsEncoderForm accepts decodes, to a password of one
// byte less than its body triples.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "codec/internal.h"
#include "format_oracle.h"
#include "fuzz_support.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

namespace {

using pwscramble_fuzz::AllBytesAre;
using pwscramble_fuzz::HeapBytes;

// The format-level decoder on all the bytes, read as they are from a block of exactly their size:
// it never crashes, never reads outside them and leaves them as they are; its verdict and result
// are the format's (format_oracle.h), and it writes the password into a block of exactly its
// size, and nothing into one a byte short. An accepted text is whole triples, 9 to 774 digits.
void CheckFormat(std::string_view input) {
  const HeapBytes text = HeapBytes::CopyOf(input);
  const std::optional<std::string> expected = pwscramble_oracle::DecodeByFormat(input);
  const std::size_t size = expected ? expected->size() : pwscramble::kMaxDecodedLength;
  HeapBytes out = HeapBytes::Filled(size, '\x5A');
  auto* const into = reinterpret_cast<std::uint8_t*>(out.data());
  const int got = pwscramble::codec::Decode(text.view().data(), text.size(), into, out.size());
  FUZZ_REQUIRE(text.view() == input);
  if (!expected) {
    FUZZ_REQUIRE(got == PWSCRAMBLE_ERROR_NOT_ENCODED);
    FUZZ_REQUIRE(AllBytesAre(out.view(), '\x5A'));
    return;
  }
  FUZZ_REQUIRE(got == static_cast<int>(expected->size()));
  FUZZ_REQUIRE(out.view() == *expected);
  FUZZ_REQUIRE(input.size() % 3 == 0 && input.size() >= 9 &&
               input.size() <= pwscramble::codec::kMaxEncodedDigits);
  if (size != 0) {
    HeapBytes shortOut = HeapBytes::Filled(size - 1, '\x5A');
    FUZZ_REQUIRE(pwscramble::codec::Decode(text.view().data(), text.size(),
                                           reinterpret_cast<std::uint8_t*>(shortOut.data()),
                                           size - 1) == PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL);
    FUZZ_REQUIRE(AllBytesAre(shortOut.view(), '\x5A'));
  }
}

// What the public decoders must give for line: the format's result on the line without one line
// end.
std::optional<HeapBytes> ExpectedPassword(std::string_view line) {
  const std::optional<std::string> password =
      pwscramble_oracle::DecodeByFormat(pwscramble_fuzz::WithoutOneLineEnd(line));
  if (!password) return std::nullopt;
  return HeapBytes::CopyOf(*password);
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
  CheckFormat(input);
  CheckPublic(input);
  return 0;
}
