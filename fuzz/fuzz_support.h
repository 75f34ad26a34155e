// SPDX-License-Identifier: MIT
// What the fuzz targets share: a check that ends the run at the first failed property, blocks
// of exactly the input's size, so that a sanitizer sees any access behind them, and the small
// conversions between the codec's texts and views.
#ifndef PWSCRAMBLE_FUZZ_SUPPORT_H
#define PWSCRAMBLE_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "codec/internal.h"

namespace pwscramble_fuzz {

[[noreturn]] inline void Fail(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, property);
  // A trap rather than abort(): every sanitizer and the replay test report it as a crash with
  // the stack of the failed check.
  __builtin_trap();
}

// Checks a property of the target; libFuzzer keeps the input that breaks it.
#define FUZZ_REQUIRE(property) \
  ((property) ? static_cast<void>(0) : ::pwscramble_fuzz::Fail(#property, __FILE__, __LINE__))

// A heap block of exactly size bytes (and a zero byte after them when terminated), so that a
// sanitizer reports the first byte read or written behind them.
class HeapBytes {
 public:
  static HeapBytes CopyOf(std::string_view bytes, bool terminated = false) {
    HeapBytes block(bytes.size(), terminated ? 1 : 0);
    if (!bytes.empty()) std::memcpy(block.data_, bytes.data(), bytes.size());
    if (terminated) block.data_[bytes.size()] = '\0';
    return block;
  }
  // size bytes of the value fill, which stand out where a call writes what it should not.
  static HeapBytes Filled(std::size_t size, char fill) {
    HeapBytes block(size, 0);
    if (size != 0) std::memset(block.data_, fill, size);
    return block;
  }
  HeapBytes(HeapBytes&& other) noexcept : size_(other.size_), data_(other.data_) {
    other.data_ = nullptr;
  }
  HeapBytes(const HeapBytes&) = delete;
  HeapBytes& operator=(const HeapBytes&) = delete;
  ~HeapBytes() { std::free(data_); }

  char* data() { return data_; }
  std::size_t size() const { return size_; }
  // The size bytes, without the terminator.
  std::string_view view() const { return {data_, size_}; }

 private:
  // Zeroed, though every maker fills it: GCC takes a block of nothing from malloc for one that is
  // read uninitialised.
  HeapBytes(std::size_t size, std::size_t extra)
      : size_(size), data_(static_cast<char*>(std::calloc(size + extra, 1))) {
    FUZZ_REQUIRE(data_ != nullptr || size + extra == 0);
  }

  std::size_t size_;
  char* data_;
};

inline bool AllBytesAre(std::string_view bytes, char value) {
  for (char c : bytes)
    if (c != value) return false;
  return true;
}

// The line without one line end after it, "\n" or "\r\n", as the public decoders take it.
inline std::string_view WithoutOneLineEnd(std::string_view line) {
  if (line.ends_with("\r\n")) {
    line.remove_suffix(2);
  } else if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  return line;
}

// The content of a ShortText, bytes 1 to its length.
inline std::string_view ContentOf(const pwscramble::codec::ShortText& text) {
  return {reinterpret_cast<const char*>(text.bytes + 1), text.bytes[0]};
}

// A ShortText of bytes (at most 255 of them).
inline pwscramble::codec::ShortText TextOf(std::string_view bytes) {
  pwscramble::codec::ShortText text;
  std::memset(text.bytes, 0, sizeof text.bytes);
  const std::size_t n = bytes.size() < 255 ? bytes.size() : 255;
  if (n != 0) std::memcpy(text.bytes + 1, bytes.data(), n);
  text.bytes[0] = static_cast<std::uint8_t>(n);
  return text;
}

}  // namespace pwscramble_fuzz

#endif  // PWSCRAMBLE_FUZZ_SUPPORT_H
