// SPDX-License-Identifier: MIT
// Many threads encoding and decoding at once: the library keeps no state between calls, so each
// thread's round trips come out as they would alone, and a seeded text is the one the main
// thread computed before the threads started. Under ThreadSanitizer (the tsan preset) this is
// also the test that finds shared state written without synchronisation.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pwscramble/pwscramble.hpp"

namespace pwscramble {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 300;

struct Work {
  std::string password;
  std::uint64_t seed;
  std::string expected;  // the seeded text, computed before the threads start
};

std::string PasswordFor(int thread, int round) {
  const auto length = static_cast<std::size_t>((thread * 37 + round * 11) % 255);
  std::string password(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    password[i] = static_cast<char>((static_cast<std::size_t>(thread + round) + i * 13) % 256);
  return password;
}

// What one thread saw go wrong, counted, so that the main thread reports it.
struct Failures {
  int seededText = 0;
  int seededRoundTrip = 0;
  int unseeded = 0;
  int lineEnd = 0;
};

bool DecodesTo(std::string_view line, std::string_view password) {
  const Result<Password> decoded = Decode(line);
  return decoded && *decoded == password;
}

void RunThread(const std::vector<Work>& work, std::latch& start, Failures& failures) {
  start.arrive_and_wait();
  for (const Work& w : work) {
    const Result<EncodedText> seeded = EncodeSeeded(w.password, w.seed);
    if (!seeded || seeded->view() != w.expected) {
      ++failures.seededText;
      continue;
    }
    if (!DecodesTo(seeded->view(), w.password)) ++failures.seededRoundTrip;

    const Result<EncodedText> unseeded = Encode(w.password);
    if (!unseeded || !IsEncoderForm(unseeded->view()) || !DecodesTo(unseeded->view(), w.password))
      ++failures.unseeded;

    if (!DecodesTo(w.expected + "\r\n", w.password)) ++failures.lineEnd;
  }
}

TEST(Threads, SixteenThreadsEncodeAndDecodeAtOnce) {
  std::vector<std::vector<Work>> work(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    for (int r = 0; r < kRounds; ++r) {
      Work w{PasswordFor(t, r), static_cast<std::uint64_t>(t) << 32 | static_cast<unsigned>(r), ""};
      const Result<EncodedText> text = EncodeSeeded(w.password, w.seed);
      ASSERT_TRUE(text.ok());
      w.expected = std::string(text->view());
      work[static_cast<std::size_t>(t)].push_back(std::move(w));
    }
  }

  std::vector<Failures> failures(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back(RunThread, std::cref(work[t]), std::ref(start), std::ref(failures[t]));
  for (std::thread& thread : threads)
    thread.join();

  for (int t = 0; t < kThreads; ++t) {
    const Failures& f = failures[static_cast<std::size_t>(t)];
    EXPECT_EQ(f.seededText, 0) << "thread " << t << ": seeded texts differ from the main thread's";
    EXPECT_EQ(f.seededRoundTrip, 0) << "thread " << t << ": seeded round trips failed";
    EXPECT_EQ(f.unseeded, 0) << "thread " << t << ": unseeded round trips failed";
    EXPECT_EQ(f.lineEnd, 0) << "thread " << t << ": lines with their line end failed";
  }
}

}  // namespace
}  // namespace pwscramble
