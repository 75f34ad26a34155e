// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/arguments.h"
#include "unit_support.h"

namespace pwscramble {
namespace {

using pwscramble_test::StringOf;
using pwscramble_test::Visible;

// A command line as the system hands it over: writable argument texts, one after another.
class FakeCommandLine {
 public:
  // The pieces are taken by value, so a wipe changes this copy and not the test case. The pointers
  // are taken after storage_ is filled, and nothing may resize a piece afterwards, since the area
  // keeps raw pointers into them.
  explicit FakeCommandLine(std::vector<std::string> pieces, const char* programName = "pwscramble")
      : storage_(std::move(pieces)) {
    for (std::string& piece : storage_)
      pointers_.push_back(piece.data());
    area_.programName = programName;
    area_.arguments = pointers_.data();
    area_.argumentCount = static_cast<int>(pointers_.size());
  }
  CommandLineArea& area() { return area_; }
  const std::vector<std::string>& pieces() const { return storage_; }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
  CommandLineArea area_{};
};

// Starts at 1 because a zero byte ends an argument text.
std::string AllSeparators() {
  std::string s;
  for (int b = 1; b <= 32; ++b)
    s += static_cast<char>(b);
  return s;
}

// Where char is signed, bytes 128 to 255 are negative, so a plain comparison with 32 would take
// them for separators. At 129 bytes the string stays below the 255-byte limit and comes back
// whole.
std::string HighBytes() {
  std::string s;
  for (int b = 127; b <= 255; ++b)
    s += static_cast<char>(b);
  return s;
}

struct SplitCase {
  const char* what;
  std::vector<std::string> pieces;
  std::vector<std::string> arguments;
};

TEST(Arguments, SplitAtRunsOfBytesOneTo32) {
  // Longer than a ShortText can hold: the text is cut to 255 bytes, while the search must still
  // pass all 300, so position 2 is "next" and not the remaining 45 bytes.
  const std::string p300(300, 'p');
  const SplitCase cases[] = {
      {"no pieces", {}, {}},
      {"one empty piece", {""}, {}},
      {"blanks", {"   "}, {}},
      {"a tab", {"\t"}, {}},
      {"every separator", {AllSeparators()}, {}},
      {"separators in several pieces", {" ", "\r\n", "\x01"}, {}},
      {"leading blanks", {"   abc"}, {"abc"}},
      {"trailing separators", {"abc \t\x1F"}, {"abc"}},
      {"a tab between", {"a\tb"}, {"a", "b"}},
      {"quotation marks are bytes", {"\"a b\""}, {"\"a", "b\""}},
      {"apostrophes and backslashes", {"'x\\y' \\"}, {"'x\\y'", "\\"}},
      {"bytes 127 to 255", {HighBytes()}, {HighBytes()}},
      {"control bytes split",
       {"a\x01"
        "b\x1F"
        "c\x20"
        "d"},
       {"a", "b", "c", "d"}},
      {"an empty piece first", {"", "abc"}, {"abc"}},
      {"pieces are joined by a blank", {"ab", "cd"}, {"ab", "cd"}},
      {"pieces with inner blanks", {"a b", "  c  "}, {"a", "b", "c"}},
      {"a long first argument", {p300, "next"}, {std::string(255, 'p'), "next"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // These six words would show up as arguments if the program name were searched too.
    FakeCommandLine line(c.pieces, "the program name does not count");
    const int count = static_cast<int>(c.arguments.size());
    for (int i = 1; i <= count; ++i)
      EXPECT_EQ(Visible(StringOf(ArgumentText(FindArgument(line.area(), i)))),
                Visible(c.arguments[static_cast<std::size_t>(i - 1)]))
          << "argument " << i;
    // Positions beyond the arguments, and before the first, name no argument.
    for (int position : {count + 1, count + 2, 0, -1}) {
      // A position without an argument gives a null start, and the text made from it must come out
      // empty.
      EXPECT_EQ(FindArgument(line.area(), position).start, nullptr) << "position " << position;
      EXPECT_EQ(Length(ArgumentText(FindArgument(line.area(), position))), 0u);
    }
    EXPECT_EQ(line.pieces(), c.pieces) << "reading changed the command line";
  }
}

// Each case wipes one position and compares all pieces, so a byte changed outside the argument
// shows up as well. In " \tpw rest" position 1 covers offsets 2 and 3, which become "xx".
TEST(WipeArgument, OverwritesExactlyTheBytesOfThatArgument) {
  struct WipeCase {
    const char* what;
    std::vector<std::string> pieces;
    int position;
    std::vector<std::string> after;
  };
  // Reading stops at 255 bytes, but the wipe has to reach all 300, or the last 45 would stay in
  // view.
  const std::string secret(300, 's');
  const WipeCase cases[] = {
      {"first", {" \tpw rest", "more"}, 1, {" \txx rest", "more"}},
      {"second", {" \tpw rest", "more"}, 2, {" \tpw xxxx", "more"}},
      {"in a later piece", {"", "  pw", "x"}, 1, {"", "  xx", "x"}},
      {"longer than 255 bytes",
       {"\x01" + secret +
        "\x01"
        "tail"},
       1,
       {"\x01" + std::string(300, 'x') +
        "\x01"
        "tail"}},
      {"beyond the arguments", {"a b"}, 3, {"a b"}},
      {"position 0", {"a b"}, 0, {"a b"}},
      {"no arguments", {"  "}, 1, {"  "}},
  };
  for (const WipeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCommandLine line(c.pieces);
    WipeArgument(FindArgument(line.area(), c.position));
    ASSERT_EQ(line.pieces().size(), c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      // The piece's own bytes and its terminator; nothing else of the line may change.
      const std::string& piece = line.pieces()[i];
      // Taking size() + 1 bytes brings the terminator into the comparison, so a wipe running one
      // byte past a piece's end is caught.
      EXPECT_EQ(Visible(std::string(piece.c_str(), piece.size() + 1)), Visible(c.after[i] + '\0'))
          << "piece " << i;
    }
  }
}

}  // namespace
}  // namespace pwscramble
