// The codec's speed beside what a user would take instead: OpenSSL's base64 on the same bytes.
//
// Every benchmark runs for passwords of 8, 64 and 254 bytes and reports bytes per second of
// password. After the run the program prints the ratios the codec is held to, all from this
// one run: the round trip of 254 bytes against base64's, and the per-byte cost at 254 bytes
// against that at 64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pwscramble/codec.h"

#if PWSCRAMBLE_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

using pwscramble::CText;
using pwscramble::ShortText;

// A password of length printable non-blank bytes, the same for every benchmark of that length.
ShortText MakePassword(std::int64_t length) {
  ShortText password{};
  std::uint32_t state = 12345u;
  for (std::int64_t i = 1; i <= length; ++i) {
    state = state * 1103515245u + 12345u;
    password.bytes[i] = static_cast<std::uint8_t>(33 + (state >> 16) % 94);
  }
  password.bytes[0] = static_cast<std::uint8_t>(length);
  return password;
}

void ReportBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EncodePasswordSeeded(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  std::uint32_t ms = 1;
  for (auto _ : state) {
    const CText text = pwscramble::EncodePasswordSeeded(password, ms++);
    benchmark::DoNotOptimize(text);
    pwscramble::ReleaseText(text);
  }
  ReportBytes(state);
}

void BM_EncodePassword(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  for (auto _ : state) {
    const CText text = pwscramble::EncodePassword(password);
    benchmark::DoNotOptimize(text);
    pwscramble::ReleaseText(text);
  }
  ReportBytes(state);
}

// The encoder without its heap buffer, to show what the allocation costs.
void BM_EncodePasswordInto(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  char out[pwscramble::kEncodeBufferSize];
  std::uint32_t ms = 1;
  for (auto _ : state) {
    pwscramble::EncodePasswordInto(password, ms++, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

// Fresh copies of encoded texts of one password under many salts, so that the decoder does not
// meet the same mask digits on every iteration and the branch predictor cannot learn one text
// by heart. The decoder rewrites its input, so each iteration decodes a new copy: one memcpy of
// the text's exact size (772 bytes at most, a few nanoseconds), which DecodeCopyOnly measures
// alone so that it can be taken off.
class FreshCopies {
 public:
  explicit FreshCopies(const ShortText& password)
      : size_(pwscramble::EncodedLength(pwscramble::Length(password)) + 1) {
    for (std::uint32_t ms = 0; ms < kCount; ++ms) {
      texts_.emplace_back(size_);
      pwscramble::EncodePasswordInto(password, ms * 7919u, texts_.back().data());
    }
  }

  char* Next() {
    std::memcpy(scratch_, texts_[next_].data(), size_);
    next_ = (next_ + 1) % kCount;
    return scratch_;
  }

 private:
  static constexpr std::size_t kCount = 64;
  std::size_t size_;  // digits and the terminating zero
  std::vector<std::vector<char>> texts_;
  std::size_t next_ = 0;
  char scratch_[pwscramble::kEncodeBufferSize];
};

void BM_DecodePassword(benchmark::State& state) {
  FreshCopies copies(MakePassword(state.range(0)));
  for (auto _ : state) {
    const ShortText decoded = pwscramble::DecodePassword(copies.Next());
    benchmark::DoNotOptimize(decoded);
  }
  ReportBytes(state);
}

void BM_DecodeCopyOnly(benchmark::State& state) {
  FreshCopies copies(MakePassword(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(copies.Next());
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

// What a program that stores passwords does: encode (with the real counter), decode, release.
void BM_RoundTrip(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  for (auto _ : state) {
    const CText text = pwscramble::EncodePassword(password);
    const ShortText decoded = pwscramble::DecodePassword(text);
    benchmark::DoNotOptimize(decoded);
    pwscramble::ReleaseText(text);
  }
  ReportBytes(state);
}

// The lengths, and with --benchmark_repetitions the least time of the repetitions beside the
// mean and median: on a shared machine other work only ever adds time, so the least is the
// steadiest estimate of what a call costs. (In the min rows the bytes-per-second column is the
// least rate, not the rate of the least time.)
void Lengths(benchmark::internal::Benchmark* b) {
  b->Arg(8)->Arg(64)->Arg(254)->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(BM_EncodePasswordSeeded)->Apply(Lengths);
BENCHMARK(BM_EncodePassword)->Apply(Lengths);
BENCHMARK(BM_EncodePasswordInto)->Apply(Lengths);
BENCHMARK(BM_DecodePassword)->Apply(Lengths);
BENCHMARK(BM_DecodeCopyOnly)->Apply(Lengths);
BENCHMARK(BM_RoundTrip)->Apply(Lengths);

#if PWSCRAMBLE_BENCH_OPENSSL
// base64 of a 254-byte input: 340 characters and the zero that EVP_EncodeBlock writes.
constexpr int kBase64Size = 4 * ((pwscramble::kMaxPasswordLength + 2) / 3) + 1;

void BM_Base64Encode(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  unsigned char encoded[kBase64Size];
  for (auto _ : state) {
    EVP_EncodeBlock(encoded, password.bytes + 1, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(encoded);
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

void BM_Base64Decode(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  unsigned char encoded[kBase64Size];
  const int length = EVP_EncodeBlock(encoded, password.bytes + 1, static_cast<int>(state.range(0)));
  unsigned char decoded[kBase64Size];
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(decoded, encoded, length));
    benchmark::ClobberMemory();
  }
  ReportBytes(state);
}

// Into buffers on the stack: base64 needs no heap, so its round trip pays no allocation.
void BM_Base64RoundTrip(benchmark::State& state) {
  const ShortText password = MakePassword(state.range(0));
  unsigned char encoded[kBase64Size];
  unsigned char decoded[kBase64Size];
  for (auto _ : state) {
    const int length =
        EVP_EncodeBlock(encoded, password.bytes + 1, static_cast<int>(state.range(0)));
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
          "BM_Base64RoundTrip/254", 1.0, "<= 1.00");
    Ratio("encode (seeded) 254 B / base64 encode 254 B", "BM_EncodePasswordSeeded/254", 1.0,
          "BM_Base64Encode/254", 1.0, "");
    Ratio("decode 254 B (copy taken off) / base64 decode 254 B", "BM_DecodePassword/254", 1.0,
          "BM_Base64Decode/254", 1.0, "", "BM_DecodeCopyOnly/254");
    for (const char* family : {"BM_RoundTrip", "BM_EncodePasswordSeeded", "BM_DecodePassword"}) {
      const std::string label = std::string("per byte at 254 / per byte at 64, ") + family;
      Ratio(label.c_str(), (std::string(family) + "/254").c_str(), 254.0,
            (std::string(family) + "/64").c_str(), 64.0, "<= 1.20");
    }
  }

 private:
  // (a / aBytes) / (b / bBytes), with the time of minus taken off a first when given.
  void Ratio(const char* label, const std::string& a, double aBytes, const std::string& b,
             double bBytes, const char* target, const char* minus = nullptr) const {
    const auto ia = seconds_.find(a);
    const auto ib = seconds_.find(b);
    if (ia == seconds_.end() || ib == seconds_.end()) return;
    double ta = ia->second;
    if (minus != nullptr) {
      const auto im = seconds_.find(minus);
      if (im == seconds_.end()) return;
      ta -= im->second;
    }
    std::printf("  %-60s %6.3f  %s\n", label, (ta / aBytes) / (ib->second / bBytes), target);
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
