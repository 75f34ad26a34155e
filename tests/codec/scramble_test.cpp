// SPDX-License-Identifier: MIT
// The codec's scramble steps (steps.h), which the encoders and the decoder apply byte by byte,
// against the scramble as its table states it (format_oracle.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "codec/decoder.h"
#include "codec/format.h"
#include "codec/internal.h"
#include "codec_support.h"
#include "format_oracle.h"

namespace pwscramble::codec {
namespace {

// The forward scramble by the codec's steps: each position's step, then the reversal.
ShortText ForwardBySteps(const ShortText& in) {
  ShortText out = in;
  const std::uint8_t n = in.bytes[0];
  for (std::size_t i = 1; i <= n; ++i)
    out.bytes[n + 1 - i] = ForwardStep(in.bytes[i], i, n);
  return out;
}

TEST(Scramble, TheStepsGiveTheBytesWorkedByHandFromTheTable) {
  // Position 1 rotates left by 4; position 2 takes the length (2) and rotates left by 1;
  // position 3 rotates left by 2; then the bytes are reversed.
  EXPECT_EQ(pwscramble_test::StringOf(ForwardBySteps(pwscramble_test::TextOf("\x01"))), "\x10");
  EXPECT_EQ(pwscramble_test::StringOf(ForwardBySteps(pwscramble_test::TextOf("\x01\x01"))),
            "\x06\x10");
  // 0x81 rotl 4 = 0x18; (0x81 ^ 3) rotl 1 = 0x82 rotl 1 = 0x05; 0x81 rotl 2 = 0x06.
  EXPECT_EQ(pwscramble_test::StringOf(ForwardBySteps(pwscramble_test::TextOf("\x81\x81\x81"))),
            "\x06\x05\x18");
}

TEST(Scramble, EachStepFollowsTheTableForEveryByteAtEveryPositionAndLength) {
  for (unsigned n = 1; n <= 255; ++n) {
    // Text r holds the byte (r + 37 i) mod 256 at position i, so that the 256 texts put every
    // byte at every position.
    for (unsigned r = 0; r < 256; ++r) {
      ShortText text{};
      text.bytes[0] = static_cast<std::uint8_t>(n);
      for (unsigned i = 1; i <= n; ++i)
        text.bytes[i] = static_cast<std::uint8_t>(r + 37 * i);
      ShortText scrambled = text;
      pwscramble_oracle::ScrambleForward(scrambled);
      const auto length = static_cast<std::uint8_t>(n);
      for (unsigned i = 1; i <= n; ++i) {
        const std::uint8_t expected = scrambled.bytes[n + 1 - i];
        ASSERT_EQ(ForwardStep(text.bytes[i], i, length), expected) << "n " << n << " i " << i;
        ASSERT_EQ(InverseStep(expected, i, length), text.bytes[i]) << "n " << n << " i " << i;
      }
    }
  }
}

TEST(Scramble, TheScalarUnscramblingUndoesTheTableAtEveryLengthAndWritesNoMore) {
  std::mt19937 engine(7);
  for (unsigned length = 0; length <= 255; ++length) {
    const std::string password = pwscramble_test::RandomBytes(engine, length);
    ShortText scrambled = pwscramble_test::TextOf(password);
    pwscramble_oracle::ScrambleForward(scrambled);
    // The body as the decoder holds it: the length byte, then the scrambled bytes, salted by
    // their index's parity.
    const auto evenSalt = static_cast<std::uint8_t>(engine());
    const auto oddSalt = static_cast<std::uint8_t>(engine());
    std::uint8_t body[256];
    body[0] = static_cast<std::uint8_t>(length ^ evenSalt);
    for (std::size_t k = 1; k <= length; ++k)
      body[k] = static_cast<std::uint8_t>(scrambled.bytes[k] ^ (k % 2 == 0 ? evenSalt : oddSalt));
    std::uint8_t out[256 + 16];
    std::memset(out, '#', sizeof out);
    scalar::UnscrambleBody(body, static_cast<std::uint8_t>(length), evenSalt, oddSalt, out);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(out), length), password)
        << "length " << length;
    for (std::size_t i = length; i < sizeof out; ++i)
      ASSERT_EQ(out[i], '#') << "written past the password, length " << length;
  }
}

}  // namespace
}  // namespace pwscramble::codec
