// SPDX-License-Identifier: MIT
// Any password of 0 to 255 bytes and any seed through the encoders and back.
//
// EncodePasswordInto writes EncodedLength(L) digits and a zero into a block of exactly that
// size and leaves the password alone; for L up to 254 the text is in the encoder's form and the
// format-level decoder gives the password back, while a 255-byte password gives the two salt
// triples alone, which do not decode. EncodeBytesInto with sealed mask digits writes the same
// values, with mask digits alone changed. EncodeSeeded writes that sealed text, which IsSealed
// takes, and refuses 255 bytes; Decode gives the password back from the text with and without a
// line end; Encode, salted from the system, writes a sealed text of the same length that decodes
// back. The C interface's encoders write the same texts into blocks of exactly their size,
// refuse 255 bytes without writing, and pwscramble_decode gives the password back.
//
// Input: the first four bytes are the low 32 bits of the seed (little-endian, missing bytes 0),
// the rest is the password, cut to 255 bytes.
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

using pwscramble::codec::ShortText;
using pwscramble_fuzz::AllBytesAre;
using pwscramble_fuzz::HeapBytes;

constexpr std::size_t kSeedBytes = 4;

// Every triple of text a value 0 to 255, its first digit 1 or 2 exactly for 100 and more and a
// mask digit 3 to 9 otherwise; checked here too for the two salts of a 255-byte password, which
// IsEncoderForm does not take as a line.
bool TriplesInEncoderForm(std::string_view text) {
  if (text.size() % 3 != 0) return false;
  for (std::size_t t = 0; t < text.size(); t += 3) {
    for (std::size_t i = t; i < t + 3; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    const int low = (text[t + 1] - '0') * 10 + (text[t + 2] - '0');
    if (text[t] == '1' || text[t] == '2') {
      if ((text[t] - '0') * 100 + low > 255) return false;
    } else if (text[t] < '3') {
      return false;
    }
  }
  return true;
}

void CheckDecodesTo(std::string_view text, std::string_view password) {
  for (std::string_view ending :
       {std::string_view(), std::string_view("\n"), std::string_view("\r\n")}) {
    HeapBytes line = HeapBytes::Filled(text.size() + ending.size(), '\0');
    std::memcpy(line.data(), text.data(), text.size());
    if (!ending.empty()) std::memcpy(line.data() + text.size(), ending.data(), ending.size());
    const pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(line.view());
    FUZZ_REQUIRE(decoded.ok());
    FUZZ_REQUIRE(decoded->view() == password);

    HeapBytes out = HeapBytes::Filled(password.size(), '\x5A');
    FUZZ_REQUIRE(pwscramble_decode(line.data(), line.size(), out.data(), out.size()) ==
                 static_cast<int>(password.size()));
    FUZZ_REQUIRE(out.view() == password);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0;
  for (std::size_t i = 0; i < kSeedBytes && i < size; ++i)
    seed |= static_cast<std::uint64_t>(data[i]) << (8 * i);
  const std::string_view rest =
      size > kSeedBytes
          ? std::string_view(reinterpret_cast<const char*>(data) + kSeedBytes, size - kSeedBytes)
          : std::string_view();
  const std::string_view password = rest.substr(0, 255);
  const std::size_t length = password.size();
  const bool encodable = length <= pwscramble::kMaxPasswordLength;

  // The format-level encoder, into exactly the room the text needs.
  const ShortText text = pwscramble_fuzz::TextOf(password);
  const ShortText kept = text;
  const std::size_t expected = pwscramble::codec::EncodedLength(length);
  FUZZ_REQUIRE(expected == (encodable ? 3 * (length + 3) : 6));
  HeapBytes into = HeapBytes::Filled(expected + 1, '#');
  FUZZ_REQUIRE(pwscramble::codec::EncodePasswordInto(text, seed, into.data()) == expected);
  FUZZ_REQUIRE(into.data()[expected] == '\0');
  FUZZ_REQUIRE(std::memcmp(&text, &kept, sizeof text) == 0);
  const std::string_view digits(into.data(), expected);
  FUZZ_REQUIRE(TriplesInEncoderForm(digits));
  FUZZ_REQUIRE(pwscramble::IsEncoderForm(digits) == encodable);

  HeapBytes decoded = HeapBytes::Filled(encodable ? length : 0, '#');
  const int got =
      pwscramble::codec::Decode(digits.data(), digits.size(),
                                reinterpret_cast<std::uint8_t*>(decoded.data()), decoded.size());
  FUZZ_REQUIRE(got == (encodable ? static_cast<int>(length) : PWSCRAMBLE_ERROR_NOT_ENCODED));
  if (encodable) FUZZ_REQUIRE(decoded.view() == password);

  // The same values with the mask digits sealed, as the public encoders write them.
  HeapBytes sealedInto = HeapBytes::Filled(expected + 1, '#');
  FUZZ_REQUIRE(pwscramble::codec::Encode(reinterpret_cast<const std::uint8_t*>(password.data()),
                                         static_cast<std::uint8_t>(length), seed,
                                         pwscramble::codec::MaskDigits::kSealed,
                                         sealedInto.data()) == expected);
  const std::string_view sealed(sealedInto.data(), expected);
  FUZZ_REQUIRE(TriplesInEncoderForm(sealed));
  for (std::size_t at = 0; at < expected; ++at)
    FUZZ_REQUIRE(at % 3 == 0 && sealed[at] > '2' ? digits[at] > '2' : digits[at] == sealed[at]);

  // The public encoders.
  const pwscramble::Result<pwscramble::EncodedText> seeded =
      pwscramble::EncodeSeeded(password, seed);
  FUZZ_REQUIRE(seeded.ok() == encodable);
  const pwscramble::Result<pwscramble::EncodedText> unseeded = pwscramble::Encode(password);
  FUZZ_REQUIRE(unseeded.ok() == encodable);
  if (encodable) {
    FUZZ_REQUIRE(seeded->view() == sealed);
    FUZZ_REQUIRE(seeded->c_str()[seeded->size()] == '\0');
    FUZZ_REQUIRE(pwscramble::IsSealed(sealed));
    CheckDecodesTo(digits, password);
    CheckDecodesTo(sealed, password);
    FUZZ_REQUIRE(unseeded->size() == expected);
    FUZZ_REQUIRE(pwscramble::IsEncoderForm(unseeded->view()));
    FUZZ_REQUIRE(pwscramble::IsSealed(unseeded->view()));
    CheckDecodesTo(unseeded->view(), password);
  }

  // The C encoders, into exactly the room the text needs.
  const std::size_t room = encodable ? expected + 1 : PWSCRAMBLE_ENCODED_MAX;
  HeapBytes viaC = HeapBytes::Filled(room, '#');
  const int written = pwscramble_encode_seeded(password.data(), length, seed, viaC.data(), room);
  HeapBytes viaCUnseeded = HeapBytes::Filled(room, '#');
  const int writtenUnseeded = pwscramble_encode(password.data(), length, viaCUnseeded.data(), room);
  if (encodable) {
    FUZZ_REQUIRE(written == static_cast<int>(expected));
    FUZZ_REQUIRE(std::memcmp(viaC.data(), sealedInto.data(), expected + 1) == 0);
    FUZZ_REQUIRE(writtenUnseeded == static_cast<int>(expected));
    FUZZ_REQUIRE(viaCUnseeded.data()[expected] == '\0');
    CheckDecodesTo(std::string_view(viaCUnseeded.data(), expected), password);
  } else {
    FUZZ_REQUIRE(written == PWSCRAMBLE_ERROR_TOO_LONG);
    FUZZ_REQUIRE(writtenUnseeded == PWSCRAMBLE_ERROR_TOO_LONG);
    FUZZ_REQUIRE(AllBytesAre(viaC.view(), '#') && AllBytesAre(viaCUnseeded.view(), '#'));
  }
  return 0;
}
