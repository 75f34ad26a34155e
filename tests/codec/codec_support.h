// SPDX-License-Identifier: MIT
// Small conversions between the codec's texts and std::string for the unit tests.
#ifndef PWSCRAMBLE_TESTS_CODEC_SUPPORT_H
#define PWSCRAMBLE_TESTS_CODEC_SUPPORT_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/internal.h"

namespace pwscramble_test {

// A ShortText holding bytes (at most 255 of them); the bytes after its length are zero.
inline pwscramble::ShortText TextOf(std::string_view bytes) {
  pwscramble::ShortText text{};
  const std::size_t n = bytes.size() < 255 ? bytes.size() : 255;
  for (std::size_t i = 0; i < n; ++i)
    text.bytes[i + 1] = static_cast<std::uint8_t>(bytes[i]);
  text.bytes[0] = static_cast<std::uint8_t>(n);
  return text;
}

// The content bytes of text, bytes 1 to its length.
inline std::string StringOf(const pwscramble::ShortText& text) {
  return std::string(reinterpret_cast<const char*>(text.bytes + 1), text.bytes[0]);
}

// The encoder's text of password (0 to 255 bytes) under seed, as a string.
inline std::string EncodeText(std::string_view password, std::uint64_t seed) {
  char out[pwscramble::kMaxEncodedDigits + 1];
  const std::size_t digits = pwscramble::EncodePasswordInto(TextOf(password), seed, out);
  return std::string(out, digits);
}

// length bytes of any value 0 to 255, zero included.
inline std::string RandomBytes(std::mt19937& engine, std::size_t length) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(length, '\0');
  for (char& c : bytes)
    c = static_cast<char>(byte(engine));
  return bytes;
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

// Printable form of a byte string for failure messages: other bytes as \xHH.
inline std::string Visible(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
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
