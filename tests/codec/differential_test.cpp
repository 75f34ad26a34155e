// SPDX-License-Identifier: MIT
// The decoder against the format as it is written down (format_oracle.h) on every
// implementation:
// generated texts of every form that reads and every form that fails, lengths 0 to 777, each
// decoded by both; the verdict and the result must agree, and nothing may be written after the
// password. And the implementation that the codec takes against the processor's own account of
// itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/arch/dispatch.h"
#include "codec/internal.h"
#include "codec_support.h"
#include "format_oracle.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace pwscramble::codec {
namespace {

using pwscramble_test::Visible;

// The characters the triples are made of: digits, the blank, signs, '$', hexadecimal letters in
// both cases, letters and bytes that stand for a hundreds digit 0, and characters that never read.
const std::string& Alphabet() {
  static const std::string alphabet = "0123456789 +-$ABCDEFabcdefGgz!/:\t\x01\x7F\x80\xC8\xFF";
  return alphabet;
}

// Every triple over the alphabet, sorted by what the triple rule reads it as.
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
          const std::string form{a, b, c};
          const std::optional<std::uint8_t> value = pwscramble_oracle::TripleByRule(form);
          if (!value) {
            f.failing.push_back(form);
          } else {
            f.reading[*value].push_back(form);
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
            *pwscramble_oracle::TripleByRule(std::string_view(text).substr(text.size() - 3));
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
  std::string after;  // the bytes of out after the password
};

// The decoding of a text that stays as it is, into a painted buffer of exactly the text's bytes:
// the result and the buffer after it, which must still be paint.
Outcome DecodeCopyBy(const std::string& text, Implementation implementation) {
  const std::vector<char> exact(text.begin(), text.end());
  std::string out(256, '#');
  const pwscramble_test::UsingImplementation taken(implementation);
  const int decoded =
      Decode(exact.data(), exact.size(), reinterpret_cast<std::uint8_t*>(out.data()), 255);
  if (decoded < 0) return {false, "", out};
  return {true, out.substr(0, static_cast<std::size_t>(decoded)),
          out.substr(static_cast<std::size_t>(decoded))};
}

TEST(Differential, TheDecoderGivesWhatTheFormatSaysOnEveryImplementation) {
  const std::vector<Implementation> implementations = pwscramble_test::EveryImplementation();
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
      const std::optional<std::string> expected = pwscramble_oracle::DecodeByFormat(text);
      accepted += expected ? 1u : 0u;
      for (const Implementation implementation : implementations) {
        const Outcome got = DecodeCopyBy(text, implementation);
        const char* const name = NameOf(implementation);
        ++compared;
        ASSERT_EQ(got.accepted, expected.has_value()) << name << ": " << Visible(text);
        ASSERT_EQ(got.result, expected.value_or("")) << name << ": " << Visible(text);
        ASSERT_EQ(got.after, std::string(256 - got.result.size(), '#'))
            << name << ": " << Visible(text);
      }
    }
  }
  RecordProperty("decodings_compared", static_cast<int>(compared));
  std::printf("%zu decodings compared on %zu implementations, %zu of the texts accepted\n",
              compared, implementations.size(), accepted);
  EXPECT_GT(accepted, 4000u) << "too few accepted texts to compare results";
}

// The checks of a line on every implementation against the format's own statement of the
// encoder's form and of the seal: the library's sealed lines of every length, its drawn ones,
// each sealed line with one triple changed at each place of the vectors' groups to a form at
// the edge of the encoder's (a first digit 0, a character just outside the digits, "256", a
// hundreds digit where a mask digit was, another mask digit), a line with a digit more or a
// triple less, and a text whose length byte may leave bytes of the body unused.
TEST(Differential, TheLineChecksGiveWhatTheFormatSaysOnEveryImplementation) {
  const std::vector<Implementation> implementations = pwscramble_test::EveryImplementation();
  const std::vector<std::string> edges = {"099", "0", "/",   ":", "256", "299",
                                          "255", "1", "200", "3", "9",   "6"};
  std::mt19937 engine(20261231);
  std::size_t inForm = 0;
  std::size_t sealed = 0;
  for (std::size_t length = 0; length <= kMaxEncodablePassword; ++length) {
    std::string password(length, '\0');
    for (char& c : password)
      c = static_cast<char>(engine());
    const std::string line = pwscramble_test::SealedText(password, engine());
    std::vector<std::string> texts = {line, pwscramble_test::EncodeText(password, engine()),
                                      AcceptedText(length + 3, 0.0, engine), line + "0",
                                      line.substr(3)};
    const std::size_t triples = line.size() / 3;
    // Every fourth triple, from a place that moves on with the length, so that each place of
    // the groups is changed in some line.
    for (std::size_t t = length % 4; t < triples; t += 4) {
      std::string changed = line;
      const std::string& edge = edges[engine() % edges.size()];
      // A one-character edge goes to one of the three places of the triple.
      if (edge.size() == 1) {
        changed[3 * t + engine() % 3] = edge[0];
      } else {
        changed.replace(3 * t, 3, edge);
      }
      texts.push_back(changed);
    }
    for (const std::string& text : texts) {
      const bool expectedForm = pwscramble_oracle::EncoderFormValues(text).has_value();
      const bool expectedSeal = pwscramble_oracle::SealedByRule(text);
      inForm += expectedForm ? 1u : 0u;
      sealed += expectedSeal ? 1u : 0u;
      for (const Implementation implementation : implementations) {
        const pwscramble_test::UsingImplementation taken(implementation);
        const std::vector<char> exact(text.begin(), text.end());
        ASSERT_EQ(IsEncoderForm(exact.data(), exact.size()), expectedForm)
            << NameOf(implementation) << ": " << Visible(text);
        ASSERT_EQ(IsSealed(exact.data(), exact.size()), expectedSeal)
            << NameOf(implementation) << ": " << Visible(text);
      }
    }
  }
  EXPECT_GT(inForm, 1000u) << "too few texts in the encoder's form to compare";
  EXPECT_GT(sealed, 400u) << "too few sealed texts to compare";
}

// The vector implementations that the processor runs by its own account, read here apart from
// the codec's reading: AVX2 when cpuid says AVX2 and AVX and the system saves the AVX registers
// (XCR0's SSE and AVX bits), SSE4.1 when cpuid says SSE4.1 and SSSE3.
struct ProcessorRuns {
  bool avx2 = false;
  bool sse41 = false;
};

ProcessorRuns ReadProcessor() {
  ProcessorRuns runs;
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return runs;
  const unsigned leaf1 = ecx;
  runs.sse41 = (leaf1 >> 19 & 1) != 0 && (leaf1 >> 9 & 1) != 0;
  const bool osxsave = (leaf1 >> 27 & 1) != 0;
  const bool avx = (leaf1 >> 28 & 1) != 0;
  if (!osxsave || !avx) return runs;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return runs;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return runs;
  runs.avx2 = (ebx >> 5 & 1) != 0;
#endif
  return runs;
}

TEST(Implementations, TheCodecTakesTheWidestTheProcessorRuns) {
  ProcessorRuns runs = ReadProcessor();
#if !PWSCRAMBLE_HAVE_AVX2_TARGET
  runs.avx2 = false;
#endif
#if !PWSCRAMBLE_HAVE_X86_TARGETS
  runs = {};
#endif
  // The implementations listed are exactly those the processor runs, widest first, then scalar.
  std::vector<std::string> expected;
  if (runs.avx2) expected.emplace_back("avx2");
  if (runs.sse41) expected.emplace_back("sse4.1");
  expected.emplace_back("scalar");
  std::vector<std::string> listed;
  for (const Implementation implementation : Implementations())
    listed.emplace_back(NameOf(implementation));
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(std::string(NameOf(ChosenImplementation())), expected.front());
}

}  // namespace
}  // namespace pwscramble::codec
