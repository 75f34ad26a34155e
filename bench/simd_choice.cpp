// SPDX-License-Identifier: MIT
// Intrinsics or Highway for the codec's vector path, measured on the decoder's hot kernel.
//
//   taskset -c N build/release/bench/simd_choice --benchmark_repetitions=10
//     --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
//
// Times, on the same encoded texts, the library's ReadTriplesAvx2 (AVX2 intrinsics behind a
// target attribute), the same kernel written with Highway under static dispatch (the file
// compiled for its AVX2 target alone), under target attributes with the caller choosing AVX2,
// and under dynamic dispatch (libhwy picks the target), and the library's scalar loop. Texts of 11
// to 35 triples are those of passwords of 8 to 32 bytes, the line lengths of bench/throughput.sh;
// 257 triples is the longest text. Lines8to32 takes texts of those lengths in a random order, as a
// stream of lines gives them. Each call reads a fresh copy of its text (the kernel rewrites mask
// digits in place); CopyOnly is that copy alone. Before timing, every kernel must give the
// library's bytes on every timed text and on each of them with one byte changed: the count, the
// values and the rewritten text; the program fails otherwise. Built only where Highway's headers
// are found (Debian: libhwy-dev); the figures are never asserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/paths.h"
#include "pwscramble/pwscramble.hpp"
#include "simd_choice.h"

namespace {

using Kernel = std::size_t (*)(char*, std::size_t, std::uint8_t*) noexcept;

constexpr std::size_t kMaxTriples = 257;
constexpr std::size_t kTextsEach = 64;  // seeds a length, so that mask digits vary

// A work buffer: the longest text, its terminator and room that no kernel may touch.
constexpr std::size_t kBuffer = 3 * kMaxTriples + 64;

// A password of length printable bytes, blanks among them, fixed by length.
std::string MakePassword(std::size_t length) {
  std::string password(length, '\0');
  std::uint32_t state = 20240601u + static_cast<std::uint32_t>(length);
  for (char& c : password) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(32 + (state >> 16) % 95);
  }
  return password;
}

// The encoded texts of the password that gives triples triples, under kTextsEach seeds.
std::vector<std::string> MakeTexts(std::size_t triples) {
  std::vector<std::string> texts;
  const std::string password = MakePassword(triples - 3);
  for (std::uint64_t seed = 1; seed <= kTextsEach; ++seed) {
    const auto text = pwscramble::EncodeSeeded(password, seed * 7919u);
    if (!text) {
      std::fprintf(stderr, "simd_choice: cannot encode a password of %zu bytes\n", triples - 3);
      std::exit(1);
    }
    texts.emplace_back(text->view());
  }
  return texts;
}

// The texts of the line lengths in the random order of a stream of lines.
std::vector<std::string> MakeLines() {
  std::vector<std::vector<std::string>> byLength;
  for (std::size_t triples = 11; triples <= 35; ++triples)
    byLength.push_back(MakeTexts(triples));
  std::vector<std::string> lines;
  std::uint32_t state = 48271u;
  for (std::size_t i = 0; i < 1024; ++i) {
    state = state * 1664525u + 1013904223u;
    lines.push_back(byLength[(state >> 16) % byLength.size()][i % kTextsEach]);
  }
  return lines;
}

struct Outcome {
  std::size_t read;
  std::array<char, kBuffer> text;
  std::array<std::uint8_t, kBuffer> out;
};

Outcome Run(Kernel kernel, std::string_view text) {
  Outcome o{};
  o.text.fill('#');
  o.out.fill(0xA5);
  std::memcpy(o.text.data(), text.data(), text.size());
  o.text[text.size()] = '\0';
  o.read = kernel(o.text.data(), text.size() / 3, o.out.data());
  return o;
}

// Whether kernel gives the library's AVX2 kernel's count and bytes on text; says so if not.
bool SameAsLibrary(const char* name, Kernel kernel, std::string_view text) {
  const Outcome want = Run(pwscramble::ReadTriplesAvx2, text);
  const Outcome got = Run(kernel, text);
  if (got.read == want.read && got.text == want.text && got.out == want.out) return true;
  std::fprintf(stderr,
               "simd_choice: %s differs from ReadTriplesAvx2 on the %zu-byte text \"%.*s\": "
               "read %zu triples, the library %zu; text %s; values %s\n",
               name, text.size(), static_cast<int>(text.size()), text.data(), got.read, want.read,
               got.text == want.text ? "same" : "DIFFERENT",
               got.out == want.out ? "same" : "DIFFERENT");
  return false;
}

// Each timed text, and each with one byte replaced by one from outside and from inside the
// encoder's form at every place.
bool AllSameAsLibrary(const char* name, Kernel kernel, const std::vector<std::string>& texts) {
  static constexpr char kReplacements[] = {'/', ':', '0', '3', '9', 'A', ' ', '\0', '\xFF'};
  for (const std::string& text : texts) {
    if (!SameAsLibrary(name, kernel, text)) return false;
  }
  std::string changed = texts.front();
  for (std::size_t p = 0; p < changed.size(); ++p) {
    for (const char c : kReplacements) {
      changed[p] = c;
      if (!SameAsLibrary(name, kernel, changed)) return false;
    }
    changed[p] = texts.front()[p];
  }
  return true;
}

template <Kernel K>
void BM_Read(benchmark::State& state, const std::vector<std::string>* texts) {
  std::array<char, kBuffer> work{};
  std::array<std::uint8_t, kBuffer> out{};
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& text = (*texts)[next];
    next = next + 1 == texts->size() ? 0 : next + 1;
    std::memcpy(work.data(), text.data(), text.size() + 1);
    if constexpr (K != nullptr) {
      std::size_t read = K(work.data(), text.size() / 3, out.data());
      benchmark::DoNotOptimize(read);
    }
    benchmark::ClobberMemory();
  }
}

struct Choice {
  const char* name;
  void (*bench)(benchmark::State&, const std::vector<std::string>*);
  Kernel kernel;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::span<const pwscramble::CodecPath> vector = pwscramble::VectorPaths();
  if (std::none_of(vector.begin(), vector.end(), [](const pwscramble::CodecPath& path) {
        return path.kind == pwscramble::PathKind::kAvx2;
      })) {
    std::fprintf(stderr, "simd_choice: this processor does not run AVX2, which it compares\n");
    return 1;
  }
  std::printf("Highway's dynamic dispatch takes its %s target here\n",
              pwscramble_bench::HighwayDynamicTarget());

  static constexpr Choice kChoices[] = {
      {"Avx2Intrinsics", BM_Read<pwscramble::ReadTriplesAvx2>, pwscramble::ReadTriplesAvx2},
      {"HighwayStatic", BM_Read<pwscramble_bench::ReadTriplesHighwayStatic>,
       pwscramble_bench::ReadTriplesHighwayStatic},
      {"HighwayAttributes", BM_Read<pwscramble_bench::ReadTriplesHighwayAttributes>,
       pwscramble_bench::ReadTriplesHighwayAttributes},
      {"HighwayDynamic", BM_Read<pwscramble_bench::ReadTriplesHighwayDynamic>,
       pwscramble_bench::ReadTriplesHighwayDynamic},
      {"Scalar", BM_Read<pwscramble::ReadTriplesScalar>, pwscramble::ReadTriplesScalar},
      {"CopyOnly", BM_Read<nullptr>, nullptr},
  };
  std::vector<std::size_t> sizes;
  for (std::size_t triples = 11; triples <= 35; ++triples)
    sizes.push_back(triples);
  sizes.push_back(kMaxTriples);
  // Registered benchmarks keep pointers to these until the run ends.
  std::vector<std::vector<std::string>> texts;
  texts.reserve(sizes.size() + 1);
  for (const std::size_t triples : sizes)
    texts.push_back(MakeTexts(triples));
  texts.push_back(MakeLines());

  for (const Choice& choice : kChoices) {
    if (choice.kernel == nullptr) continue;
    for (const std::vector<std::string>& set : texts) {
      if (!AllSameAsLibrary(choice.name, choice.kernel, set)) return 1;
    }
  }
  std::printf("Every kernel gives the library's bytes on every text it is timed on\n");

  for (const Choice& choice : kChoices) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::string name = std::string(choice.name) + "/" + std::to_string(sizes[i]);
      benchmark::RegisterBenchmark(name.c_str(), choice.bench, &texts[i]);
    }
    benchmark::RegisterBenchmark((std::string(choice.name) + "/Lines8to32").c_str(), choice.bench,
                                 &texts.back());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
