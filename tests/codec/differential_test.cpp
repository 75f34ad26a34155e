// SPDX-License-Identifier: MIT
// The decoder against the previous one (previous_decoder.h) on every path: generated texts of
// every form that reads and every form that fails, lengths 0 to 777, each decoded by both; the
// verdict, the result and every byte of the text and its terminator afterwards must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "codec/internal.h"
#include "codec/paths.h"
#include "codec_support.h"
#include "previous_decoder.h"

namespace pwscramble {
namespace {

using pwscramble_test::Visible;

// The characters the triples are made of: digits, the blank, signs, '$', hexadecimal letters in
// both cases, letters and bytes that stand for a hundreds digit 0, and characters that never read.
const std::string& Alphabet() {
  static const std::string alphabet = "0123456789 +-$ABCDEFabcdefGgz!/:\t\x01\x7F\x80\xC8\xFF";
  return alphabet;
}

// Every triple over the alphabet, sorted by what the previous decoder reads it as.
struct Forms {
  std::vector<std::string> reading[256];  // the triples that read as each byte
  std::vector<std::string> failing;       // the triples that do not read
};

const Forms& AllForms() {
  static const Forms forms = [] {
    Forms f;
    for (char a : Alphabet())
      for (char b : Alphabet())
        for (char c : Alphabet()) {
          char triple[4] = {a, b, c, '\0'};
          const int value = pwscramble_previous::TripleValue(triple);
          const std::string form{a, b, c};
          if (value < 0) {
            f.failing.push_back(form);
          } else {
            f.reading[value].push_back(form);
          }
        }
    return f;
  }();
  return forms;
}

// The encoder's own triple of value, its mask digit drawn from engine.
std::string EncoderTriple(int value, std::mt19937& engine) {
  std::string t = pwscramble_test::TriplesOf({value});
  if (value < 100) t[0] = static_cast<char>('3' + engine() % 7);
  return t;
}

template <typename T>
const T& Pick(const std::vector<T>& from, std::mt19937& engine) {
  return from[engine() % from.size()];
}

// A text of the given number of triples (at least 3) that the decoder accepts, with a length
// byte that fits the body; each triple is in some other form that reads as the same byte with
// the chance otherForm.
std::string AcceptedText(std::size_t triples, double otherForm, std::mt19937& engine) {
  std::vector<int> values(triples);
  for (int& v : values)
    v = static_cast<int>(engine() % 256);
  const std::size_t room = std::min<std::size_t>(triples - 3, 255);  // after the length byte
  const std::size_t length = engine() % 4 == 0 ? engine() % (room + 1) : room;
  values[1] = static_cast<int>(length) ^ values[triples - 1];
  std::bernoulli_distribution other(otherForm);
  std::string text;
  for (int v : values)
    text += other(engine) ? Pick(AllForms().reading[v], engine) : EncoderTriple(v, engine);
  return text;
}

// Ways to damage a text: a triple that does not read, a length byte beyond the body, a zero
// byte that ends the text early, a character taken out.
std::string Damaged(std::string text, int how, std::mt19937& engine) {
  if (text.empty()) return text;
  const std::size_t triples = text.size() / 3;
  switch (how) {
    case 0:
      if (triples > 0) text.replace(3 * (engine() % triples), 3, Pick(AllForms().failing, engine));
      break;
    case 1:
      // Only a text of fewer than 257 triples has room for a length beyond its body.
      if (triples >= 3 && triples - 2 <= 255) {
        const int tail =
            pwscramble_previous::TripleValue(std::string(text, text.size() - 3).data());
        const auto length = static_cast<int>(triples - 2 + engine() % (256 - (triples - 2)));
        text.replace(3, 3, EncoderTriple((length & 0xFF) ^ (tail & 0xFF), engine));
      }
      break;
    case 2:
      text[engine() % text.size()] = '\0';
      break;
    default:
      text.erase(engine() % text.size(), 1);
      break;
  }
  return text;
}

// length characters of the alphabet, or of the digits alone.
std::string Garbage(std::size_t length, bool digitsOnly, std::mt19937& engine) {
  std::string text(length, '0');
  for (char& c : text)
    c = digitsOnly ? static_cast<char>('0' + engine() % 10)
                   : Pick(std::vector<char>(Alphabet().begin(), Alphabet().end()), engine);
  return text;
}

struct Outcome {
  bool accepted;
  std::string result;
  std::string buffer;  // the text, its terminator and the guard bytes after the call
};

constexpr std::size_t kGuard = 8;

Outcome DecodeBy(const std::string& text, bool previous, const CodecPath* path) {
  std::string buffer = text;
  buffer += '\0';
  buffer.append(kGuard, '#');
  ShortText result = pwscramble_test::TextOf("stale");
  const bool accepted = previous ? pwscramble_previous::DecodeChecked(buffer.data(), result)
                                 : DecodeCheckedOn(*path, buffer.data(), result);
  return {accepted, pwscramble_test::StringOf(result), buffer};
}

// The decoding of a text that stays as it is, into a painted buffer of exactly the text's bytes:
// the result and the buffer after it, which must still be paint.
Outcome DecodeCopyBy(const std::string& text, const CodecPath& path) {
  const std::vector<char> exact(text.begin(), text.end());
  std::string out(256, '#');
  const int decoded = DecodeIntoOn(path, exact.data(), exact.size(),
                                   reinterpret_cast<std::uint8_t*>(out.data()), 255);
  if (decoded < 0) return {false, "", out};
  return {true, out.substr(0, static_cast<std::size_t>(decoded)),
          out.substr(static_cast<std::size_t>(decoded))};
}

TEST(Differential, TheDecoderLeavesWhatThePreviousOneLeftOnEveryPath) {
  const std::vector<CodecPath> paths = pwscramble_test::EveryPath();
  std::mt19937 engine(20261222);
  std::size_t compared = 0;
  std::size_t accepted = 0;
  for (std::size_t n = 0; n <= 777; ++n) {
    std::vector<std::string> texts;
    texts.push_back(Garbage(n, true, engine));
    texts.push_back(Garbage(n, false, engine));
    if (n % 3 == 0 && n >= 9) {
      for (double otherForm : {0.0, 0.05, 0.5, 1.0}) {
        for (int round = 0; round < 4; ++round) {
          const std::string text = AcceptedText(n / 3, otherForm, engine);
          texts.push_back(text);
          for (int how = 0; how < 4; ++how)
            texts.push_back(Damaged(text, how, engine));
        }
      }
    } else if (n % 3 == 0 && n > 0) {
      for (double otherForm : {0.0, 1.0}) {
        std::string text;
        for (std::size_t t = 0; t < n / 3; ++t)
          text += otherForm > 0 ? Pick(AllForms().reading[engine() % 256], engine)
                                : EncoderTriple(static_cast<int>(engine() % 256), engine);
        texts.push_back(text);
        texts.push_back(Damaged(text, 0, engine));
      }
    } else if (n > 0) {
      // One character more or less than whole triples of an accepted text.
      texts.push_back(AcceptedText(n / 3 + 3, 0.3, engine).substr(0, n));
    }
    for (const std::string& text : texts) {
      const Outcome expected = DecodeBy(text, true, nullptr);
      accepted += expected.accepted ? 1 : 0;
      for (const CodecPath& path : paths) {
        const Outcome got = DecodeBy(text, false, &path);
        ++compared;
        ASSERT_EQ(got.accepted, expected.accepted) << path.name << ": " << Visible(text);
        ASSERT_EQ(got.result, expected.result) << path.name << ": " << Visible(text);
        ASSERT_EQ(Visible(got.buffer), Visible(expected.buffer))
            << path.name << ": " << Visible(text);
        // Read as it is, with its length given, the same text gives the same result, and
        // nothing is written after it; a zero byte, which ends a text decoded in place, is one
        // that does not decode there.
        const Outcome copied = DecodeCopyBy(text, path);
        const bool zeroByte = text.find('\0') != std::string::npos;
        ++compared;
        ASSERT_EQ(copied.accepted, expected.accepted && !zeroByte)
            << path.name << ": " << Visible(text);
        ASSERT_EQ(copied.result, zeroByte ? "" : expected.result)
            << path.name << ": " << Visible(text);
        ASSERT_EQ(copied.buffer, std::string(256 - copied.result.size(), '#'))
            << path.name << ": " << Visible(text);
      }
    }
  }
  RecordProperty("decodings_compared", static_cast<int>(compared));
  std::printf("%zu decodings compared on %zu paths, %zu of the texts accepted\n", compared,
              paths.size(), accepted);
  EXPECT_GT(accepted, 4000u) << "too few accepted texts to compare results";
}

TEST(Paths, TheDecoderAndEncoderTakeTheBuildsPath) {
  // ctest says which library the tests are linked with; run by hand, the test has nothing to check.
  const char* const variant = std::getenv("PWSCRAMBLE_TEST_PATH");
  if (variant == nullptr) GTEST_SKIP() << "PWSCRAMBLE_TEST_PATH is not set";
  // The widest path that the processor runs, unless the scalar one is forced.
  const std::span<const CodecPath> vector = VectorPaths();
  const CodecPath* const expected =
      std::string(variant) == "scalar" || vector.empty() ? &ScalarPath() : &vector.front();
  EXPECT_EQ(&ChosenPath(), expected) << ChosenPath().name << " taken";
  if (std::string(variant) == "chosen-without-avx2") {
    for (const CodecPath& path : vector)
      EXPECT_NE(path.kind, PathKind::kAvx2) << "AVX2 listed in a build that leaves it out";
  }
}

}  // namespace
}  // namespace pwscramble
