// SPDX-License-Identifier: MIT
// The shared line reader over scripted reads: the lines must not depend on where the reads cut
// the input.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "posix_mock.h"

namespace pwscramble {
namespace {

// What the scripted reads return, one entry a call; a call past the end reads 0 bytes, or fails
// with EIO when failAtEnd.
struct ReadScript {
  std::vector<std::string> chunks;
  std::size_t next = 0;
  bool failAtEnd = false;
};
ReadScript script;

ssize_t ScriptedRead(int, void* bytes, size_t count) {
  if (script.next == script.chunks.size()) {
    if (!script.failAtEnd) return 0;
    errno = EIO;
    return -1;
  }
  const std::string& chunk = script.chunks[script.next++];
  EXPECT_LE(chunk.size(), count);
  std::memcpy(bytes, chunk.data(), chunk.size());
  return static_cast<ssize_t>(chunk.size());
}

struct Storage {
  alignas(LineReader) unsigned char bytes[sizeof(LineReader)];
};
// Ends the reader made in a Storage.
struct Ending {
  LineReader* reader;
  ~Ending() { reader->~LineReader(); }
};

// Every line as its bytes, with "+" after one that overflowed, and "<error N>" or "<end>";
// "<mark>" first when the reader found a byte-order mark, "<cut>" before the end when the input
// was cut at limit. With reads, each line is followed by "@N", the reads made until it came.
std::string ReadLines(std::vector<std::string> chunks, std::size_t capacity, bool failAtEnd,
                      std::size_t limit = LineReader::kNoLimit, bool reads = false) {
  script = {std::move(chunks), 0, failAtEnd};
  posix_mock::read = ScriptedRead;
  std::vector<char> buffer(capacity + 1);
  // The reader over memory full of LFs: a byte it never read must not count as one.
  auto storage = std::make_unique<Storage>();
  std::memset(storage->bytes, '\n', sizeof storage->bytes);
  auto* const reader = new (storage->bytes) LineReader(buffer.data(), capacity);
  const Ending ending{reader};
  reader->Start(kStandardInput, limit);
  std::string seen;
  Line line;
  for (;;) {
    const LineStatus status = reader->Next(line);
    if (seen.empty() && reader->byteOrderMark()) seen = "<mark>";
    if (status == LineStatus::kEnd) return seen + (reader->cut() ? "<cut>" : "") + "<end>";
    if (status == LineStatus::kReadError)
      return seen + "<error " + std::to_string(reader->error()) + ">";
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of operator+.
    seen += '[';
    seen.append(line.bytes, line.length);
    if (line.overflow) seen += '+';
    seen += ']';
    if (reads) seen += "@" + std::to_string(script.next);
  }
}

struct Case {
  const char* what;
  std::vector<std::string> chunks;
  std::size_t capacity;
  bool failAtEnd;
  std::string lines;
};

// What ReadLines gives for count empty lines.
std::string Empty(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i)
    lines += "[]";
  return lines;
}

TEST(LineReader, LinesDoNotDependOnWhereTheReadsCut) {
  const Case cases[] = {
      {"one read", {"ab\ncd\n"}, 8, false, "[ab][cd]<end>"},
      {"cut inside a line", {"a", "b\nc", "d\n"}, 8, false, "[ab][cd]<end>"},
      {"cut right after the LF", {"ab\n", "cd\n"}, 8, false, "[ab][cd]<end>"},
      {"the CR of CR LF stays", {"ab\r", "\ncd\r\n"}, 8, false, "[ab\r][cd\r]<end>"},
      {"a last line without LF", {"ab\n", "cd"}, 8, false, "[ab][cd]<end>"},
      {"empty lines", {"\n\n", "\n"}, 8, false, "[][][]<end>"},
      {"no input", {}, 8, false, "<end>"},
      {"a line of exactly the capacity", {"abcd\n"}, 4, false, "[abcd]<end>"},
      {"overflow keeps the first bytes", {"abcdef\nxy\n"}, 4, false, "[abcd+][xy]<end>"},
      {"overflow across reads", {"abc", "def", "gh\nxy"}, 4, false, "[abcd+][xy]<end>"},
      {"an overflowing last line", {"abcdef"}, 4, false, "[abcd+]<end>"},
      {"a failed read ends the lines", {"ab\ncd"}, 8, true, "[ab]<error 5>"},
      {"a byte-order mark",
       {"\xEF\xBB\xBF"
        "ab\ncd\n"},
       8,
       false,
       "<mark>[ab][cd]<end>"},
      {"a mark over three reads",
       {"\xEF", "\xBB",
        "\xBF"
        "ab\n"},
       8,
       false,
       "<mark>[ab]<end>"},
      {"a mark alone", {"\xEF\xBB\xBF"}, 8, false, "<mark><end>"},
      {"a mark takes no room of a line",
       {"\xEF\xBB\xBF"
        "abcd\n"},
       4,
       false,
       "<mark>[abcd]<end>"},
      {"a mark's first bytes only", {"\xEF\xBB", "\n"}, 8, false, "[\xEF\xBB]<end>"},
      {"a mark after the start", {"a\xEF\xBB\xBF\n"}, 8, false, "[a\xEF\xBB\xBF]<end>"},
      {"a mark on the second line", {"a\n\xEF\xBB\xBF\n"}, 8, false, "[a][\xEF\xBB\xBF]<end>"},
      // The reader looks for LFs 64 bytes at a time, from the chunk's start.
      {"an LF at a block's last byte",
       {std::string(63, 'a') + "\nb\n"},
       80,
       false,
       "[" + std::string(63, 'a') + "][b]<end>"},
      {"an LF at a block's first byte",
       {std::string(64, 'a') + "\nb\n"},
       80,
       false,
       "[" + std::string(64, 'a') + "][b]<end>"},
      {"a line over three blocks",
       {"a\n" + std::string(140, 'b') + "\nc"},
       200,
       false,
       "[a][" + std::string(140, 'b') + "][c]<end>"},
      {"an overflow over blocks", {std::string(200, 'b') + "\nc\n"}, 4, false, "[bbbb+][c]<end>"},
      {"a block of LFs alone", {std::string(64, '\n') + "a\n"}, 8, false, Empty(64) + "[a]<end>"},
      // The new bytes of a short read must not meet the old ones after them.
      {"a shorter read after a longer one",
       {std::string(100, '\n'), "ab"},
       8,
       false,
       Empty(100) + "[ab]<end>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadLines(c.chunks, c.capacity, c.failAtEnd), c.lines);
  }
  posix_mock::RestoreAll();
}

// Lines of lengths about the reader's 64-byte blocks, one overflowing, and a last line without
// LF: the same lines whether the input comes in one read, in reads of one size, or in two reads
// cut at any byte.
TEST(LineReader, LinesAcrossBlocksAndReadsAreTheSame) {
  constexpr std::size_t kCapacity = 150;
  std::string text;
  std::string expected;
  const std::size_t lengths[] = {0, 1, 62, 63, 64, 65, 0, 127, 128, 129, 3, 200, 5};
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    const std::string line(lengths[i], static_cast<char>('a' + i));
    text += line + "\n";
    expected += "[" + line.substr(0, kCapacity) + (line.size() > kCapacity ? "+]" : "]");
  }
  text += "tail";
  expected += "[tail]<end>";
  std::vector<std::vector<std::string>> reads = {{text}};
  for (const std::size_t size : {1U, 2U, 7U, 16U, 63U, 64U, 65U, 100U, 333U}) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += size)
      pieces.push_back(text.substr(at, size));
    reads.push_back(pieces);
  }
  for (std::size_t cut = 1; cut < text.size(); ++cut)
    reads.push_back({text.substr(0, cut), text.substr(cut)});
  for (const std::vector<std::string>& pieces : reads) {
    SCOPED_TRACE(testing::Message()
                 << pieces.size() << " reads, the first of " << pieces.front().size() << " bytes");
    EXPECT_EQ(ReadLines(pieces, kCapacity, false), expected);
  }
  posix_mock::RestoreAll();
}

// A line that overflows is given after the read that passed the capacity, before its end is
// read, so that a line that never ends is reported all the same; the rest of it is skipped.
TEST(LineReader, AnOverflowingLineComesBeforeItsEnd) {
  const Case cases[] = {
      {"over reads", {"abc", "def", "ghi", "j\nxy\n"}, 4, false, "[abcd+]@2[xy]@4<end>"},
      {"in the first read", {"abcdef", "gh\n", "xy\n"}, 4, false, "[abcd+]@1[xy]@3<end>"},
      {"its LF in the read that passes", {"abc", "de\nxy\n"}, 4, false, "[abcd+]@2[xy]@2<end>"},
      {"its end in a later read", {"abc", "def", "gh"}, 4, false, "[abcd+]@2<end>"},
      {"a failed read in its rest", {"abc", "def"}, 4, true, "[abcd+]@2<error 5>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadLines(c.chunks, c.capacity, c.failAtEnd, LineReader::kNoLimit, true), c.lines);
  }
  posix_mock::RestoreAll();
}

// With a limit, no read asks for more than one byte past it in all (the script's reads check
// what is asked), the lines are those of the first limit bytes, and a longer input is cut.
TEST(LineReader, ReadsNoFurtherThanTheLimit) {
  struct LimitCase {
    const char* what;
    std::vector<std::string> chunks;
    std::string lines;
  };
  const LimitCase cases[] = {
      {"exactly the limit", {"ab\ncd\nef"}, "[ab][cd][ef]<end>"},
      {"a byte more", {"ab\ncd\nefg"}, "[ab][cd][ef]<cut><end>"},
      {"over reads", {"ab\n", "cd\n", "efg"}, "[ab][cd][ef]<cut><end>"},
      {"cut after an LF", {"abcdefg\nh"}, "[abcd+]<cut><end>"},
      {"a line that never ends", {"zzzzzzzzz"}, "[zzzz+]<cut><end>"},
      {"under the limit", {"ab\n", "c"}, "[ab][c]<end>"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadLines(c.chunks, 4, false, 8), c.lines);
  }
  posix_mock::RestoreAll();
}

// Whether line holds a byte that a reader of lastStop stops at: none of them is in a clean line.
bool HoldsStop(const std::string& line, char lastStop) {
  for (const char byte : line) {
    const auto value = static_cast<unsigned char>(byte);
    if (value <= static_cast<unsigned char>(lastStop) || value >= 0x80) return true;
  }
  return false;
}

// A clean line holds no stop, whatever the reads; with SSE2, a line whole in one read is clean
// exactly when it holds none. Lines about the 64-byte blocks, with a stop of each kind at the
// blocks' edges and inside them, and the blank, which is a stop of one reader and not of the
// other.
TEST(LineReader, ACleanLineHoldsNoStop) {
  constexpr char kStops[] = {' ', '\t', '\r', '\0', '\x1F', '\x80', '\xFF', '\x8A'};
  std::vector<std::string> lines;
  for (const std::size_t length : {0U, 1U, 62U, 63U, 64U, 65U, 127U, 128U, 140U}) {
    lines.emplace_back(length, '5');
    // Bytes next to the stops that stop no line.
    lines.emplace_back(length, length % 2 == 0 ? '!' : '\x7F');
    for (std::size_t at = 0; at < length; at += at < 3 || at + 4 > length ? 1 : 29) {
      std::string line(length, '7');
      line[at] = kStops[(at + length) % sizeof kStops];
      lines.push_back(line);
    }
  }
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  std::vector<std::vector<std::string>> reads = {{text}};
  for (std::size_t cut = 1; cut < text.size(); cut += 37)
    reads.push_back({text.substr(0, cut), text.substr(cut)});
  for (const char lastStop : {LineReader::kPrintable, LineReader::kGraphic}) {
    for (const std::vector<std::string>& pieces : reads) {
      SCOPED_TRACE(testing::Message() << "last stop " << static_cast<int>(lastStop) << ", "
                                      << pieces.size() << " reads");
      script = {pieces, 0, false};
      posix_mock::read = ScriptedRead;
      std::vector<char> buffer(200);
      auto storage = std::make_unique<Storage>();
      auto* const reader = new (storage->bytes) LineReader(buffer.data(), 199, lastStop);
      const Ending ending{reader};
      reader->Start(kStandardInput);
      std::size_t taken = 0;
      Line line;
      for (const std::string& expected : lines) {
        ASSERT_EQ(reader->Next(line), LineStatus::kLine);
        const std::string got(line.bytes, line.length);
        ASSERT_EQ(got, expected);
        // The line and its LF in one read.
        const std::size_t cut = pieces.front().size();
        const bool whole = taken >= cut || taken + got.size() < cut;
        taken += got.size() + 1;
        if (line.clean) {
          EXPECT_FALSE(HoldsStop(got, lastStop)) << testing::PrintToString(got);
        }
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
        if (whole) {
          EXPECT_EQ(line.clean, !HoldsStop(got, lastStop)) << testing::PrintToString(got);
        }
#else
        static_cast<void>(whole);
#endif
      }
      EXPECT_EQ(reader->Next(line), LineStatus::kEnd);
    }
  }
  posix_mock::RestoreAll();
}

// Each read asks for 64 KiB, so that a long input takes few reads.
TEST(LineReader, ReadsSixtyFourKibibytesAtATime) {
  std::string chunk;
  while (chunk.size() + 3 <= LineReader::kChunkSize)
    chunk += "ab\n";
  chunk.resize(LineReader::kChunkSize, 'c');
  std::string expected;
  for (std::size_t i = 0; i + 3 <= LineReader::kChunkSize; i += 3)
    expected += "[ab]";
  expected += '[';
  expected.append(LineReader::kChunkSize % 3, 'c');
  expected += "d]<end>";
  EXPECT_EQ(ReadLines({chunk, "d"}, 8, false), expected);
  posix_mock::RestoreAll();
}

}  // namespace
}  // namespace pwscramble
