// SPDX-License-Identifier: MIT
// What the codec's unit tests share beside unit_support.h: encoder texts, triples, guarded bytes.
#ifndef PWSCRAMBLE_TESTS_CODEC_SUPPORT_H
#define PWSCRAMBLE_TESTS_CODEC_SUPPORT_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/arch/dispatch.h"
#include "codec/internal.h"
#include "unit_support.h"

namespace pwscramble_test {

// Every implementation that this build and processor run, widest first, the scalar one last.
inline std::vector<pwscramble::codec::Implementation> EveryImplementation() {
  const pwscramble::codec::ImplementationList list = pwscramble::codec::Implementations();
  return {list.begin(), list.end()};
}

// Every call of the codec takes the given implementation while the object lives; then the one
// taken before again.
class UsingImplementation {
 public:
  explicit UsingImplementation(pwscramble::codec::Implementation implementation)
      : before_(pwscramble::codec::ChosenImplementation()) {
    pwscramble::codec::ForceImplementation(implementation);
  }
  UsingImplementation(const UsingImplementation&) = delete;
  UsingImplementation& operator=(const UsingImplementation&) = delete;
  ~UsingImplementation() { pwscramble::codec::ForceImplementation(before_); }

 private:
  pwscramble::codec::Implementation before_;
};

// The password that Decode reads from text, which is left as it is, or nothing for a text that
// does not decode.
inline std::optional<std::string> Decoded(std::string_view text) {
  std::uint8_t out[pwscramble::codec::kMaxEncodedDigits / 3];
  const int n = pwscramble::codec::Decode(text.data(), text.size(), out, sizeof out);
  if (n < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// The encoder's text of password (0 to 255 bytes) under seed, as a string.
inline std::string EncodeText(std::string_view password, std::uint64_t seed) {
  char out[pwscramble::codec::kMaxEncodedDigits + 1];
  const std::size_t digits = pwscramble::codec::EncodePasswordInto(TextOf(password), seed, out);
  return std::string(out, digits);
}

// The library's sealed text of password (0 to 254 bytes) under seed, as a string.
inline std::string SealedText(std::string_view password, std::uint64_t seed) {
  char out[pwscramble::codec::kMaxEncodedDigits + 1];
  const std::size_t digits =
      pwscramble::codec::Encode(reinterpret_cast<const std::uint8_t*>(password.data()),
                                static_cast<std::uint8_t>(password.size()), seed,
                                pwscramble::codec::MaskDigits::kSealed, out);
  return std::string(out, digits);
}

// A text of triples of the given values (0 to 255), each below 100 with the mask digit 3.
inline std::string TriplesOf(const std::vector<int>& values) {
  std::string text;
  for (int v : values) {
    text += static_cast<char>(v >= 100 ? '0' + v / 100 : '3');
    text += static_cast<char>('0' + v / 10 % 10);
    text += static_cast<char>('0' + v % 10);
  }
  return text;
}

// Bytes placed so that they end right before a page the process may not touch, so that reading
// or writing one byte past them faults in every build, sanitized or not; the bytes can also be
// made read-only, so that a write into them faults as well.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::size_t capacity)
      : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        span_((capacity + page_ - 1) / page_ * page_ + page_) {
    void* map = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = map == MAP_FAILED ? nullptr : static_cast<char*>(map);
    if (base_ != nullptr && mprotect(base_ + span_ - page_, page_, PROT_NONE) != 0) {
      munmap(base_, span_);
      base_ = nullptr;
    }
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  ~GuardedBytes() {
    if (base_ != nullptr) munmap(base_, span_);
  }

  bool ok() const { return base_ != nullptr; }

  // Copies bytes to the end of the accessible pages and returns where they start. Any earlier
  // placement is overwritten; the pages are writable again.
  char* Place(std::string_view bytes) {
    mprotect(base_, span_ - page_, PROT_READ | PROT_WRITE);
    char* start = base_ + span_ - page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
    return start;
  }

  // The accessible pages become read-only until the next Place.
  bool MakeReadOnly() { return mprotect(base_, span_ - page_, PROT_READ) == 0; }

 private:
  std::size_t page_;
  std::size_t span_;
  char* base_ = nullptr;
};

}  // namespace pwscramble_test

#endif  // PWSCRAMBLE_TESTS_CODEC_SUPPORT_H
