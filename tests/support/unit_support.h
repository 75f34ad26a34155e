// SPDX-License-Identifier: MIT
// Small conversions between the ShortText of the codec and the tool and std::string, for unit
// tests.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_UNIT_SUPPORT_H
#define PWSCRAMBLE_TESTS_SUPPORT_UNIT_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "codec/internal.h"

namespace pwscramble_test {

// A ShortText holding bytes (at most 255 of them); the bytes after its length are zero.
inline pwscramble::codec::ShortText TextOf(std::string_view bytes) {
  pwscramble::codec::ShortText text{};
  const std::size_t n = bytes.size() < 255 ? bytes.size() : 255;
  for (std::size_t i = 0; i < n; ++i)
    text.bytes[i + 1] = static_cast<std::uint8_t>(bytes[i]);
  text.bytes[0] = static_cast<std::uint8_t>(n);
  return text;
}

// The content bytes of text, bytes 1 to its length.
inline std::string StringOf(const pwscramble::codec::ShortText& text) {
  return std::string(reinterpret_cast<const char*>(text.bytes + 1), text.bytes[0]);
}

// length bytes of any value 0 to 255, zero included.
inline std::string RandomBytes(std::mt19937& engine, std::size_t length) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(length, '\0');
  for (char& c : bytes)
    c = static_cast<char>(byte(engine));
  return bytes;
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

}  // namespace pwscramble_test

#endif  // PWSCRAMBLE_TESTS_SUPPORT_UNIT_SUPPORT_H
