// SPDX-License-Identifier: MIT
// Sealed lines: the library's mask digits follow the rule as the format's manual page states it,
// computed here from that statement alone; every line of every length is sealed and decodes; the
// manual page's worked example is what the library writes; and damage shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/internal.h"
#include "codec_support.h"
#include "format_oracle.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {
namespace {

// The internal operations beside the public interface, whose names differ from them or take
// other arguments.
using namespace codec;  // NOLINT(google-build-using-namespace)

using pwscramble_test::EncodeText;
using pwscramble_test::SealedText;

// The values of a line's triples, a first digit above 2 standing for hundreds 0.
std::vector<std::uint8_t> ValuesOf(const std::string& line) {
  std::vector<std::uint8_t> values;
  for (std::size_t at = 0; at + 3 <= line.size(); at += 3) {
    const int hundreds = line[at] <= '2' ? line[at] - '0' : 0;
    values.push_back(
        static_cast<std::uint8_t>(hundreds * 100 + (line[at + 1] - '0') * 10 + line[at + 2] - '0'));
  }
  return values;
}

// The hash and the digits as the manual page gives them (format_oracle.h).
using pwscramble_oracle::SealDigitByRule;
using pwscramble_oracle::SealHashByRule;

TEST(Seal, EveryLineOfEveryLengthFollowsTheRule) {
  for (std::size_t length = 0; length <= kMaxEncodablePassword; ++length) {
    std::string password(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
      password[i] = static_cast<char>((length * 31 + i * 7) % 256);
    for (std::uint64_t seed : {std::uint64_t{length}, ~std::uint64_t{length}}) {
      const std::string line = SealedText(password, seed);
      // The values are the drawn encoding's: the seal changes mask digits alone.
      const std::vector<std::uint8_t> values = ValuesOf(line);
      ASSERT_EQ(ValuesOf(EncodeText(password, seed)), values);
      const std::uint64_t h = SealHashByRule(values);
      for (std::size_t t = 1; t <= values.size(); ++t) {
        if (values[t - 1] >= 100) continue;
        ASSERT_EQ(line[3 * (t - 1)], SealDigitByRule(h, t))
            << "length " << length << " seed " << seed << " triple " << t << ": " << line;
      }
      ASSERT_TRUE(IsSealed(line.data(), line.size())) << line;
      const Result<Password> decoded = Decode(line);
      ASSERT_TRUE(decoded.ok());
      ASSERT_EQ(decoded->view(), password);
    }
  }
}

// The worked example of the format's manual page, pwscramble(5).
TEST(Seal, TheManualPagesExampleIsWhatTheLibraryWrites) {
  const std::string line = SealedText("pw", 1);
  EXPECT_EQ(line, "193394343391592");
  EXPECT_EQ(SealHashByRule(ValuesOf(line)), 0x8ED17E850C1A54AFull);
}

// A line that holds its seal, and what breaks it: each mask digit changed to every other one;
// each tens or units digit changed (which changes a value, and so every mask digit's stream), and
// every swap of neighbouring digits, of lines long enough to carry a dozen mask digits, are all
// refused or read as the same password.
TEST(Seal, DamageShows) {
  const std::string password = "0123456789abcdefghijklmnopqrstuv";
  for (std::uint64_t seed : {1ull, 2ull, 3ull, 4ull}) {
    const std::string line = SealedText(password, seed);
    ASSERT_TRUE(IsSealed(line.data(), line.size()));
    auto caught = [&](const std::string& damaged) {
      if (!IsSealed(damaged.data(), damaged.size())) return true;
      const Result<Password> decoded = Decode(damaged);
      return decoded.ok() && decoded->view() == password;
    };
    for (std::size_t at = 0; at < line.size(); ++at) {
      for (char digit = '0'; digit <= '9'; ++digit) {
        if (digit == line[at]) continue;
        std::string damaged = line;
        damaged[at] = digit;
        EXPECT_TRUE(caught(damaged)) << "seed " << seed << " digit " << at << " to " << digit;
        if (at % 3 == 0 && line[at] > '2' && digit > '2') {
          EXPECT_FALSE(IsSealed(damaged.data(), damaged.size())) << "a mask digit changed";
        }
      }
      if (at + 1 < line.size()) {
        std::string swapped = line;
        std::swap(swapped[at], swapped[at + 1]);
        EXPECT_TRUE(caught(swapped)) << "seed " << seed << " swap at " << at;
      }
    }
  }
}

TEST(Seal, OnlyTheLibrarysLinesAreSealed) {
  // The tool's drawn mask digits: of these texts of 20 mask digits or more, none holds a seal by
  // chance.
  const std::string password = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::uint64_t seed : {1ull, 2ull, 3ull}) {
    const std::string drawn = EncodeText(password, seed);
    EXPECT_TRUE(IsEncoderForm(drawn.data(), drawn.size()));
    EXPECT_FALSE(IsSealed(drawn.data(), drawn.size())) << drawn;
  }
  // Texts that decode but are not the encoder's form hold no seal.
  const std::string sealed = SealedText("pw", 1);
  std::string zeroMasks = sealed;
  for (std::size_t at = 0; at < zeroMasks.size(); at += 3)
    if (zeroMasks[at] > '2') zeroMasks[at] = '0';
  for (const std::string& text : {zeroMasks, sealed.substr(3), sealed + "000", std::string()})
    EXPECT_FALSE(IsSealed(text.data(), text.size())) << text;
}

}  // namespace
}  // namespace pwscramble
