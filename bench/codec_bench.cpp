// SPDX-License-Identifier: MIT
// The library's speed beside what a user would take instead: OpenSSL's base64 on the same bytes.
//
// Every benchmark but the two of pwscramble-encode's work on a line runs for passwords of 8, 64
// and 254 bytes and reports bytes per second of password. After the run the program prints ratios
// from this one run: the round trip, the encoder and the decoder of 254 bytes against base64's, and
// the per-byte cost at 254 bytes against that at 64. The figures are measured, never held to a
// limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

#if PWSCRAMBLE_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// A password of length printable non-blank bytes, the same for every benchmark of that length.
std::string MakePassword(std::int64_t length) {
  std::string password(static_cast<std::size_t>(length), '\0');
  std::uint32_t state = 12345u;
  for (char& c : password) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(33 + (state >> 16) % 94);
  }
  return password;
}

void ReportBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Salted from the system's random source: one getrandom call an encoding.
void BM_Encode(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  for (auto _ : state) {
    pwscramble::Result<pwscramble::EncodedText> text = pwscramble::Encode(password);
    benchmark::DoNotOptimize(text);
  }
  ReportBytes(state);
}

void BM_EncodeSeeded(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  std::uint64_t seed = 1;
  for (auto _ : state) {
    pwscramble::Result<pwscramble::EncodedText> text = pwscramble::EncodeSeeded(password, seed++);
    benchmark::DoNotOptimize(text);
  }
  ReportBytes(state);
}

// Encoded texts of one password under many seeds, so that the decoder does not meet the same
// mask digits on every iteration and the branch predictor cannot learn one text by heart. The
// decoder leaves its input alone, so the texts are decoded as they are.
class Texts {
 public:
  explicit Texts(const std::string& password) {
    for (std::uint64_t seed = 0; seed < kCount; ++seed)
      texts_.push_back(*pwscramble::EncodeSeeded(password, seed * 7919u));
  }

  std::string_view Next() {
    const std::string_view text = texts_[next_].view();
    next_ = (next_ + 1) % kCount;
    return text;
  }

 private:
  static constexpr std::size_t kCount = 64;
  std::vector<pwscramble::EncodedText> texts_;
  std::size_t next_ = 0;
};

void BM_Decode(benchmark::State& state) {
  Texts texts(MakePassword(state.range(0)));
  for (auto _ : state) {
    pwscramble::Result<pwscramble::Password> password = pwscramble::Decode(texts.Next());
    benchmark::DoNotOptimize(password);
  }
  ReportBytes(state);
}

// The two checks of a line that decode nothing, on the same lines as BM_Decode, through the C
// interface.
void BM_IsEncoderForm(benchmark::State& state) {
  Texts texts(MakePassword(state.range(0)));
  for (auto _ : state) {
    const std::string_view text = texts.Next();
    benchmark::DoNotOptimize(pwscramble_is_encoder_form(text.data(), text.size()));
  }
  ReportBytes(state);
}

void BM_IsSealed(benchmark::State& state) {
  Texts texts(MakePassword(state.range(0)));
  for (auto _ : state) {
    const std::string_view text = texts.Next();
    benchmark::DoNotOptimize(pwscramble_is_sealed(text.data(), text.size()));
  }
  ReportBytes(state);
}

// What a program that stores passwords does: encode (salted from the system), then decode.
void BM_RoundTrip(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  for (auto _ : state) {
    const pwscramble::Result<pwscramble::EncodedText> text = pwscramble::Encode(password);
    pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(text->view());
    benchmark::DoNotOptimize(decoded);
  }
  ReportBytes(state);
}

// The same with the seed given, so that the codec's own work is measured without the getrandom
// call of every pwscramble_encode.
void BM_RoundTripSeeded(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const pwscramble::Result<pwscramble::EncodedText> text =
        pwscramble::EncodeSeeded(password, seed++);
    pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(text->view());
    benchmark::DoNotOptimize(decoded);
  }
  ReportBytes(state);
}

// The lengths, and with --benchmark_repetitions the least time of the repetitions beside the
// mean and median: on a shared machine other work only ever adds time, so the least is the
// steadiest estimate of what a call costs. (In the min rows the bytes-per-second column is the
// least rate, not the rate of the least time.)
void LeastOfRepetitions(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void Lengths(benchmark::internal::Benchmark* b) {
  LeastOfRepetitions(b->Arg(8)->Arg(64)->Arg(254));
}

BENCHMARK(BM_Encode)->Apply(Lengths);
BENCHMARK(BM_EncodeSeeded)->Apply(Lengths);
BENCHMARK(BM_Decode)->Apply(Lengths);
BENCHMARK(BM_IsEncoderForm)->Apply(Lengths);
BENCHMARK(BM_IsSealed)->Apply(Lengths);
BENCHMARK(BM_RoundTrip)->Apply(Lengths);
BENCHMARK(BM_RoundTripSeeded)->Apply(Lengths);

// The work of pwscramble-encode on a line without its reading and writing: the passwords of
// bench/throughput.sh's kind (8 to 32 printable bytes, blanks among them), encoded into a buffer
// through the C interface as the program does, and with its self-check, the decoding of the line
// and the comparison with the password. Time per line, over 1024 passwords in turn.
class LinePasswords {
 public:
  LinePasswords() {
    std::uint32_t state = 20240601u;
    const auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (std::string& password : passwords_) {
      password.resize(8 + (next() >> 16) % 25);
      for (char& c : password)
        c = static_cast<char>(32 + (next() >> 16) % 95);
    }
  }

  const std::string& Next() {
    const std::string& password = passwords_[next_];
    next_ = (next_ + 1) % kCount;
    return password;
  }

 private:
  static constexpr std::size_t kCount = 1024;
  std::string passwords_[kCount];
  std::size_t next_ = 0;
};

template <bool kChecked>
void LineEncoding(benchmark::State& state) {
  LinePasswords passwords;
  char line[PWSCRAMBLE_ENCODED_MAX];
  char back[PWSCRAMBLE_PASSWORD_MAX];
  std::uint64_t seed = 1;
  std::int64_t refused = 0;
  for (auto _ : state) {
    const std::string& password = passwords.Next();
    const int digits =
        pwscramble_encode_seeded(password.data(), password.size(), seed++, line, sizeof line);
    if constexpr (kChecked) {
      const int length =
          pwscramble_decode(line, static_cast<std::size_t>(digits), back, sizeof back);
      refused += length != static_cast<int>(password.size()) ||
                 std::memcmp(back, password.data(), password.size()) != 0;
    }
    benchmark::DoNotOptimize(line);
  }
  if (refused != 0) state.SkipWithError("a line did not decode back to its password");
}

void BM_LineEncode(benchmark::State& state) {
  LineEncoding<false>(state);
}
void BM_LineEncodeChecked(benchmark::State& state) {
  LineEncoding<true>(state);
}

BENCHMARK(BM_LineEncode)->Apply(LeastOfRepetitions);
BENCHMARK(BM_LineEncodeChecked)->Apply(LeastOfRepetitions);

#if PWSCRAMBLE_BENCH_OPENSSL
// base64 of a 254-byte input: 340 characters and the zero that EVP_EncodeBlock writes.
constexpr int kBase64Size = 4 * ((pwscramble::kMaxPasswordLength + 2) / 3) + 1;

const unsigned char* BytesOf(const std::string& password) {
  return reinterpret_cast<const unsigned char*>(password.data());
}

void BM_Base64Encode(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  unsigned char encoded[kBase64Size];
  for (auto _ : state) {
    EVP_EncodeBlock(encoded, BytesOf(password), static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(encoded);
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

void BM_Base64Decode(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  unsigned char encoded[kBase64Size];
  const int length = EVP_EncodeBlock(encoded, BytesOf(password), static_cast<int>(state.range(0)));
  unsigned char decoded[kBase64Size];
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(decoded, encoded, length));
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

// Into buffers on the stack, as the library's results are.
void BM_Base64RoundTrip(benchmark::State& state) {
  const std::string password = MakePassword(state.range(0));
  unsigned char encoded[kBase64Size];
  unsigned char decoded[kBase64Size];
  for (auto _ : state) {
    const int length =
        EVP_EncodeBlock(encoded, BytesOf(password), static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(EVP_DecodeBlock(decoded, encoded, length));
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

BENCHMARK(BM_Base64Encode)->Apply(Lengths);
BENCHMARK(BM_Base64Decode)->Apply(Lengths);
BENCHMARK(BM_Base64RoundTrip)->Apply(Lengths);
#endif

// The console report, and the time per iteration of every benchmark for the ratios. With
// --benchmark_repetitions the least time of the repetitions is taken.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.run_type == Run::RT_Aggregate && !least) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (least) {
        seconds_[name] = seconds;
        least_.insert(name);
      } else if (least_.count(name) == 0) {
        seconds_[name] = seconds;
      }
    }
  }

  void PrintRatios() const {
    std::printf("\nRatios (real time per iteration, this run; the least of the repetitions):\n");
    Ratio("round trip 254 B / base64 round trip 254 B", "BM_RoundTrip/254", 1.0,
          "BM_Base64RoundTrip/254", 1.0);
    Ratio("round trip (seeded) 254 B / base64 round trip 254 B", "BM_RoundTripSeeded/254", 1.0,
          "BM_Base64RoundTrip/254", 1.0);
    Ratio("encode (seeded) 254 B / base64 encode 254 B", "BM_EncodeSeeded/254", 1.0,
          "BM_Base64Encode/254", 1.0);
    Ratio("encode (random source) 254 B / encode (seeded) 254 B", "BM_Encode/254", 1.0,
          "BM_EncodeSeeded/254", 1.0);
    Ratio("decode 254 B / base64 decode 254 B", "BM_Decode/254", 1.0, "BM_Base64Decode/254", 1.0);
    for (const char* family : {"BM_RoundTrip", "BM_EncodeSeeded", "BM_Decode"}) {
      const std::string label = std::string("per byte at 254 / per byte at 64, ") + family;
      Ratio(label.c_str(), std::string(family) + "/254", 254.0, std::string(family) + "/64", 64.0);
    }
  }

 private:
  // (a / aBytes) / (b / bBytes).
  void Ratio(const char* label, const std::string& a, double aBytes, const std::string& b,
             double bBytes) const {
    const auto ia = seconds_.find(a);
    const auto ib = seconds_.find(b);
    if (ia == seconds_.end() || ib == seconds_.end()) return;
    std::printf("  %-60s %6.3f\n", label, (ia->second / aBytes) / (ib->second / bBytes));
  }

  std::map<std::string, double> seconds_;
  std::set<std::string> least_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
