/*
 * Checks the helpers for length-prefixed texts: padding a number with zeros, bounded copying,
 * joining and equality. The tests run a helper on small inputs and compare the result as a
 * std::string, or look into the raw array where byte 0 holds the length and the content starts at
 * byte 1. The byte after the content matters too: it must stay unwritten on a copy and be ignored
 * on a comparison. The tests share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "pwscramble/text.h"
#include "unit_support.h"

namespace pwscramble {
namespace {

using pwscramble_unit::StringOf;
using pwscramble_unit::TextOf;

struct ZeroPadCase {
  std::int32_t value;
  std::uint8_t width;
  std::string expected;
};

TEST(ZeroPad, PadsToWidthAndNeverCutsDigits) {
  const ZeroPadCase cases[] = {
      {7, 3, "007"},
      {1000, 3, "1000"},
      {0, 0, "0"},
      {0, 3, "000"},
      {99, 3, "099"},
      {100, 3, "100"},
      {255, 3, "255"},
      {12, 1, "12"},
      {5, 30, std::string(29, '0') + "5"},
      // Widths above the working text's 30 characters pad only to 30.
      {5, 31, std::string(29, '0') + "5"},
      {5, 255, std::string(29, '0') + "5"},
      {2147483647, 30, std::string(20, '0') + "2147483647"},
      {2147483647, 0, "2147483647"},
  };
  for (const ZeroPadCase& c : cases) {
    const ShortText padded = ZeroPad(c.value, c.width);
    // The width is widened to int for the message, because a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(StringOf(padded), c.expected) << "ZeroPad(" << c.value << ", " << int{c.width} << ")";
  }
}

TEST(AssignText, KeepsAtMostTheCapacityAndWritesNothingBeyondIt) {
  struct Case {
    std::size_t count;
    std::size_t capacity;
    std::size_t kept;
  };
  // The kept length is the smallest of count, capacity and 255: {300, 1000} keeps 255, since a
  // text holds no more whatever capacity is passed.
  const Case cases[] = {
      {10, 4, 4},      {3, 4, 3},        {0, 0, 0},       {10, 0, 0},
      {300, 255, 255}, {300, 1000, 255}, {255, 255, 255},
  };
  std::uint8_t data[300];
  // Neighbouring bytes differ, so a copy shifted by one place fails the memcmp.
  for (std::size_t i = 0; i < sizeof data; ++i)
    data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (const Case& c : cases) {
    ShortText text;
    std::memset(text.bytes, 0xEE, sizeof text.bytes);
    AssignText(text, data, c.count, c.capacity);
    ASSERT_EQ(Length(text), c.kept) << "count " << c.count << ", capacity " << c.capacity;
    EXPECT_EQ(std::memcmp(text.bytes + 1, data, c.kept), 0);
    // Starts at the first byte after the content; with 255 bytes kept there is none left and the
    // loop does not run.
    for (std::size_t i = c.kept + 1; i <= kShortTextCapacity; ++i)
      ASSERT_EQ(text.bytes[i], 0xEE) << "byte " << i << " written, count " << c.count;
  }
}

TEST(AssignText, ZeroTerminatedStopsAtTheZeroOrTheCapacity) {
  ShortText text;
  AssignText(text, "abc\0def");
  EXPECT_EQ(StringOf(text), "abc");
  AssignText(text, "abcdef", 4);
  EXPECT_EQ(StringOf(text), "abcd");
  AssignText(text, "", 4);
  EXPECT_EQ(Length(text), 0u);

  // No zero byte within the capacity: exactly capacity bytes are read (the sanitizers see more).
  const std::string unterminated(300, 'q');
  auto* heapCopy = new char[300];
  std::memcpy(heapCopy, unterminated.data(), 300);
  AssignText(text, heapCopy, 255);
  EXPECT_EQ(StringOf(text), std::string(255, 'q'));
  // These 10 bytes end exactly where the allocation does, so reading one more would leave the heap
  // block.
  AssignText(text, heapCopy + 290, 10);
  EXPECT_EQ(StringOf(text), std::string(10, 'q'));
  delete[] heapCopy;
}

TEST(Concat, KeepsAtMost255BytesAndDropsTheRestOfTheTail) {
  struct Case {
    std::string head;
    std::string tail;
    std::string expected;
  };
  const std::string h200(200, 'h');
  // After a head of 200 bytes there is room for 55, exactly the t's; a 'u' in the result would
  // mean the wrong end of the tail was kept.
  const std::string t100 = std::string(55, 't') + std::string(45, 'u');
  const Case cases[] = {
      {"", "", ""},
      {"ab", "", "ab"},
      {"", "cd", "cd"},
      {"ab", "cd", "abcd"},
      {h200, t100, h200 + std::string(55, 't')},
      {std::string(255, 'h'), "x", std::string(255, 'h')},
      {std::string(254, 'h'), "xy", std::string(254, 'h') + "x"},
      {std::string(1, '\0'), std::string(1, '\xFF'), std::string("\0\xFF", 2)},
  };
  for (const Case& c : cases) {
    const ShortText joined = Concat(TextOf(c.head), TextOf(c.tail));
    EXPECT_EQ(StringOf(joined), c.expected)
        << "head " << c.head.size() << " bytes, tail " << c.tail.size() << " bytes";
  }
}

TEST(TextEqual, ComparesLengthAndBytesExactly) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"Secret", "Secret", true},
      {"", "", true},
      {"Secret", "secret", false},   // no case folding
      {"Secret", "Secre", false},    // a proper prefix
      {"Secret", "Secret!", false},  // longer
      {"Secret", "Secret ", false},  // no trimming
      {std::string(255, '\xFF'), std::string(255, '\xFF'), true},
      {std::string(255, '\xFF'), std::string(254, '\xFF') + "\xFE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEqual(TextOf(c.a), TextOf(c.b)), c.equal)
        << "\"" << c.a << "\" vs \"" << c.b << "\"";
    // Swapped as well, so that a prefix is tried both as the first and as the second argument.
    EXPECT_EQ(TextEqual(TextOf(c.b), TextOf(c.a)), c.equal);
  }
  // Bytes after the length carry no meaning.
  ShortText a = TextOf("ab");
  ShortText b = TextOf("ab");
  // "ab" fills bytes 1 and 2, so byte 3 is the first one outside the text.
  a.bytes[3] = 'x';
  b.bytes[3] = 'y';
  EXPECT_TRUE(TextEqual(a, b));
}

}  // namespace
}  // namespace pwscramble
