// SPDX-License-Identifier: MIT
// The comparison of secrets: its answers. Its time is a property of the code, not a test's.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pwscramble
