// SPDX-License-Identifier: MIT
// The shared writer over scripted writes: what reaches the handle, in which writes, and what
// happens after a write fails.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/writer.h"
#include "posix_mock.h"
#include "scripted_io.h"

namespace pwscramble {
namespace {

using scripted::Script;

std::string Letters(std::size_t count) {
  std::string s(count, '\0');
  for (std::size_t i = 0; i < count; ++i)
    s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class WriterTest : public testing::Test {
 protected:
  void SetUp() override {
    Script = scripted::IoScript{};
    scripted::Follow();
  }
  void TearDown() override { posix_mock::RestoreAll(); }

  void Open() { OpenWriter(writer_, kStandardOutput); }
  void Line(const std::string& text) {
    Put(writer_, text.data(), text.size());
    EndLine(writer_);
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const scripted::WriteCall& call : Script.calls)
      asked.push_back(call.asked);
    return asked;
  }

  BufferedWriter writer_;
};

TEST_F(WriterTest, LinesAreWrittenOneByOneOnlyOnATerminal) {
  struct Case {
    const char* what;
    HandleKind kind;
    bool terminal;
    std::vector<std::string> beforeFlush;
  };
  const Case cases[] = {
      {"terminal", HandleKind::kCharDevice, true, {"one\n", "two\n"}},
      // /dev/null is a character device and no terminal: nobody waits for its lines.
      {"other character device", HandleKind::kCharDevice, false, {}},
      {"pipe", HandleKind::kPipe, false, {}},
      {"file", HandleKind::kDiskFile, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Script.handleType = c.kind;
    Script.terminal = c.terminal;
    Open();
    Line("one");
    Line("two");
    EXPECT_EQ(Asked(), c.beforeFlush);
    Flush(writer_);
    EXPECT_EQ(Script.Delivered(), "one\ntwo\n");
    EXPECT_EQ(writer_.error, 0u);
  }
}

TEST_F(WriterTest, FullBuffersGoOutWholeAndTheRestOnFlush) {
  Open();
  const std::string text = Letters(2 * kWriterCapacity + 100);
  // In pieces that straddle the buffer's end.
  for (std::size_t at = 0; at < text.size(); at += 1000)
    Put(writer_, text.data() + at, std::min<std::size_t>(1000, text.size() - at));
  ASSERT_EQ(Asked(), (std::vector<std::string>{text.substr(0, kWriterCapacity),
                                               text.substr(kWriterCapacity, kWriterCapacity)}));
  Flush(writer_);
  EXPECT_EQ(Asked().back(), text.substr(2 * kWriterCapacity));
  EXPECT_EQ(Script.Delivered(), text);
}

// Writers that append to one file with O_APPEND must never tear each other's lines: every write
// but the last ends at a line end, and the line that did not fit moves on to the next write,
// leaving no copy behind.
TEST_F(WriterTest, WritesEndAtLineEnds) {
  Open();
  std::string all;
  for (std::size_t i = 0; all.size() < 3 * kWriterCapacity; ++i) {
    const std::string line = Letters(1 + (i * 37) % 800);
    Line(line);
    all += line + "\n";
  }
  Put(writer_, "partial", 7);
  all += "partial";
  EXPECT_EQ(std::string(writer_.bytes + writer_.fill, kWriterCapacity - writer_.fill),
            std::string(kWriterCapacity - writer_.fill, '\0'))
      << "the bytes of lines written are cleared";
  Flush(writer_);
  const std::vector<std::string> asked = Asked();
  ASSERT_GE(asked.size(), 4u);
  for (std::size_t i = 0; i + 1 < asked.size(); ++i) {
    SCOPED_TRACE("write " + std::to_string(i));
    EXPECT_EQ(asked[i].back(), '\n');
    EXPECT_LE(asked[i].size(), kWriterCapacity);
    // Whole lines only, and as many as fit: the next line would not have.
    EXPECT_GT(asked[i].size() + asked[i + 1].find('\n') + 1, kWriterCapacity);
  }
  EXPECT_EQ(Script.Delivered(), all);
}

// The line programs make each line in the buffer itself: room for the longest line, of which
// only what is committed goes out, the lines still whole in every write.
TEST_F(WriterTest, LinesMadeInPlaceGoOutWholeAndOnlyAsCommitted) {
  constexpr std::size_t kRoom = 800;
  for (const bool withItsEnd : {false, true}) {
    SCOPED_TRACE(withItsEnd ? "CommitLine" : "Commit and EndLine");
    SetUp();
    Open();
    std::string all;
    // A write whenever the room is not there, of every line before.
    std::vector<std::string> writes;
    std::size_t written = 0;
    for (std::size_t i = 0; all.size() < 3 * kWriterCapacity; ++i) {
      const std::string line = Letters(1 + (i * 37) % kRoom);
      if (writer_.fill + kRoom > kWriterCapacity) {
        writes.push_back(all.substr(written));
        written = all.size();
      }
      char* const room = Reserve(writer_, kRoom);
      ASSERT_NE(room, nullptr);
      std::fill(room, room + kRoom, '#');  // made, but never committed
      std::copy(line.begin(), line.end(), room);
      if (withItsEnd) {
        CommitLine(writer_, line.size());
      } else {
        Commit(writer_, line.size());
        EndLine(writer_);
      }
      all += line + "\n";
    }
    // A started line that fills the buffer: the lines before it go out, and it stays.
    const std::string started = Letters(kWriterCapacity - writer_.fill + 10);
    Put(writer_, started.data(), started.size());
    writes.push_back(all.substr(written));
    all += started;
    written = all.size() - started.size();
    Flush(writer_);
    writes.push_back(all.substr(written));
    const std::vector<std::string> asked = Asked();
    ASSERT_GE(asked.size(), 4u);
    // The writes for room, before the two of the started line.
    for (std::size_t i = 0; i + 2 < asked.size(); ++i) {
      SCOPED_TRACE("write " + std::to_string(i));
      EXPECT_EQ(asked[i].back(), '\n');
      EXPECT_GT(asked[i].size() + kRoom, kWriterCapacity) << "written before the room ran out";
    }
    EXPECT_TRUE(asked == writes) << asked.size() << " writes, " << writes.size() << " expected";
    EXPECT_EQ(Script.Delivered(), all);
  }
}

// The decoder's output of 255 passwords of 255 bytes, a refused line and one more such password:
// the last password's last byte is the buffer's last, so its line feed finds no room. The
// lines before it go out whole, and it moves on to the next write with its line feed.
TEST_F(WriterTest, ALineThatFillsTheBufferToTheLastByteMovesOnWhole) {
  constexpr std::size_t kLength = 255;
  const std::string password = Letters(kLength);
  enum class Way { kPut, kInPlace, kInPlaceWithItsEnd };
  for (const Way way : {Way::kPut, Way::kInPlace, Way::kInPlaceWithItsEnd}) {
    SCOPED_TRACE(way == Way::kPut ? "put" : "made in place");
    SetUp();
    Open();
    const auto putLine = [&] {
      if (way == Way::kPut) {
        Put(writer_, password.data(), kLength);
        EndLine(writer_);
        return;
      }
      char* const room = Reserve(writer_, kLength);
      ASSERT_NE(room, nullptr);
      std::copy(password.begin(), password.end(), room);
      if (way == Way::kInPlace) {
        Commit(writer_, kLength);
        EndLine(writer_);
      } else {
        CommitLine(writer_, kLength);
      }
    };
    std::string whole;
    for (int i = 0; i < 255; ++i) {
      putLine();
      whole += password + "\n";
    }
    EndLine(writer_);
    whole += "\n";
    putLine();
    Flush(writer_);
    EXPECT_EQ(Asked(), (std::vector<std::string>{whole, password + "\n"}));
  }
}

// CommitLine tells whether its writes went out: on a terminal, where each line is written at
// once, and in a buffer filled to its last byte.
TEST_F(WriterTest, CommitLineTellsOfAFailedWrite) {
  for (const bool terminal : {true, false}) {
    for (const int failAtCall : {-1, 0}) {
      SCOPED_TRACE(std::string(terminal ? "terminal, " : "file, ") +
                   (failAtCall < 0 ? "written" : "failed"));
      SetUp();
      Script.handleType = terminal ? HandleKind::kCharDevice : HandleKind::kDiskFile;
      Script.terminal = terminal;
      Script.failAtCall = failAtCall;
      Script.failError = EIO;
      Open();
      // On a file, a line that fills the buffer leaves its line end no room.
      const std::size_t length = terminal ? 10 : kWriterCapacity;
      char* const room = Reserve(writer_, length);
      ASSERT_NE(room, nullptr);
      std::fill(room, room + length, 'x');
      EXPECT_EQ(CommitLine(writer_, length), failAtCall < 0);
      EXPECT_EQ(writer_.error, failAtCall < 0 ? 0u : static_cast<std::uint32_t>(EIO));
    }
  }
}

TEST_F(WriterTest, RoomAfterAStartedLineTooLongToKeepWholeCutsIt) {
  Open();
  const std::string started = Letters(kWriterCapacity - 10);
  Put(writer_, started.data(), started.size());
  char* const room = Reserve(writer_, 100);
  ASSERT_EQ(room, writer_.bytes);
  std::copy_n("end", 3, room);
  Commit(writer_, 3);
  EndLine(writer_);
  Flush(writer_);
  EXPECT_EQ(Asked(), (std::vector<std::string>{started, "end\n"}));
}

TEST_F(WriterTest, ShortAndInterruptedWritesAreContinued) {
  struct Case {
    const char* what;
    std::size_t mostPerCall;
    std::vector<std::size_t> interrupted;
    std::size_t calls;
  };
  const Case cases[] = {
      {"short writes", 1500, {}, 3},
      {"interrupted writes", SIZE_MAX, {0, 1}, 3},
      {"both", 1500, {1, 3}, 5},
  };
  const std::string text = Letters(4000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Script.mostPerCall = c.mostPerCall;
    Script.interruptedCalls = c.interrupted;
    Open();
    Put(writer_, text.data(), text.size());
    Flush(writer_);
    EXPECT_EQ(Script.Delivered(), text) << "bytes lost or repeated";
    EXPECT_EQ(Script.calls.size(), c.calls);
    EXPECT_EQ(writer_.error, 0u);
  }
}

TEST_F(WriterTest, NothingIsWrittenAfterTheFirstFailure) {
  struct Case {
    const char* what;
    int failAtCall;
    std::size_t mostPerCall;
    std::uint32_t error;
    std::size_t calls;
  };
  const Case cases[] = {
      {"a failing write", 0, SIZE_MAX, ENOSPC, 1},
      {"a failure after a short write", 1, 100, EPIPE, 2},
      // Without an error it would otherwise be retried for ever.
      {"a write that takes nothing", -1, 0, kNoProgress, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Script.handleType = HandleKind::kCharDevice;
    Script.terminal = true;
    Script.failAtCall = c.failAtCall;
    Script.failError = c.error;
    Script.mostPerCall = c.mostPerCall;
    Open();
    Line(Letters(300));
    const std::size_t calls = Script.calls.size();
    EXPECT_EQ(writer_.error, c.error);
    EXPECT_EQ(calls, c.calls);

    // The handle would take bytes again; the writer keeps its first error and writes no more.
    Script.failAtCall = -1;
    Script.mostPerCall = SIZE_MAX;
    Line("later");
    EXPECT_EQ(Reserve(writer_, 10), nullptr);
    Put(writer_, Letters(2 * kWriterCapacity).data(), 2 * kWriterCapacity);
    Flush(writer_);
    EXPECT_EQ(Script.calls.size(), calls);
    EXPECT_EQ(writer_.error, c.error);
  }
}

TEST_F(WriterTest, FlushClearsTheBufferEvenAfterAFailure) {
  // A short secret, one that is cleared in whole blocks and a rest, and one in steps of four
  // blocks, a block and a rest.
  const std::string secrets[] = {"a password of some length", Letters(200), Letters(600)};
  for (const int failAtCall : {-1, 0}) {
    for (const std::string& secret : secrets) {
      SCOPED_TRACE(std::string(failAtCall < 0 ? "written, " : "failed, ") +
                   std::to_string(secret.size()) + " bytes");
      SetUp();
      Script.failAtCall = failAtCall;
      Script.failError = EIO;
      Open();
      Put(writer_, secret.data(), secret.size());
      Flush(writer_);
      EXPECT_EQ(writer_.fill, 0u);
      EXPECT_EQ(std::string(writer_.bytes, secret.size()), std::string(secret.size(), '\0'));
    }
  }
}

}  // namespace
}  // namespace pwscramble
