// SPDX-License-Identifier: MIT
// The comparison of secrets: its answers. Its time is a property of the code, not a test's.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "common/compare.h"

namespace pwscramble {
namespace {

TEST(SameSecret, EqualOnlyForTheSameBytesAndLength) {
  struct Case {
    const char* what;
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"same", "open sesame", "open sesame", true},
      {"last byte differs", "open sesame", "open sesamf", false},
      {"first byte differs", "open sesame", "Open sesame", false},
      {"a prefix", "open", "open sesame", false},
      {"one empty", "", "x", false},
      {"a zero byte more", std::string("ab\0", 3), "ab", false},
      {"high bytes", "\xFF\x80", "\xFF\x80", true},
      {"only the high bit differs", "\xFF", "\x7F", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Buffers of the span, as the callers' are: the bytes past each length are not compared.
    std::string a = c.a + std::string(32 - c.a.size(), 'a');
    std::string b = c.b + std::string(32 - c.b.size(), 'b');
    EXPECT_EQ(SameSecret(a.data(), c.a.size(), b.data(), c.b.size(), 32), c.same);
    EXPECT_EQ(SameSecret(b.data(), c.b.size(), a.data(), c.a.size(), 32), c.same);
  }
}

// Each length about the 8-byte words and the 16-byte pieces, a difference at each byte or none.
// The bytes lie alone on the heap, so that a read past the count shows under AddressSanitizer.
TEST(SameBytes, EqualOnlyWhenEveryByteIs) {
  for (std::size_t count = 0; count <= 72; ++count) {
    SCOPED_TRACE(count);
    const auto a = std::make_unique<char[]>(count + 1);
    const auto b = std::make_unique<char[]>(count + 1);
    for (std::size_t i = 0; i < count; ++i)
      a[i] = b[i] = static_cast<char>(0x80 + i);
    // A difference just after the count, which is no part of the bytes.
    a[count] = 'a';
    b[count] = 'b';
    EXPECT_TRUE(SameBytes(a.get(), b.get(), count));
    for (std::size_t at = 0; at < count; ++at) {
      for (const char flip : {'\x01', '\x80'}) {
        b[at] = static_cast<char>(b[at] ^ flip);
        EXPECT_FALSE(SameBytes(a.get(), b.get(), count)) << "byte " << at << " differs";
        b[at] = a[at];
      }
    }
  }
}

}  // namespace
}  // namespace pwscramble
