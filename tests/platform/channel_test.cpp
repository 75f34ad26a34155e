// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scripted_io.h"
#include "tool/runtime.h"
#include "unit_support.h"

namespace pwscramble {
namespace {

using pwscramble_test::TextOf;
using scripted::Script;

// The 26-letter pattern does not divide 128, so neighbouring blocks differ: the second starts with
// Y, and a block sent twice or out of order shows.
std::string Bytes(std::size_t count) {
  std::string s(count, '\0');
  for (std::size_t i = 0; i < count; ++i)
    s[i] = static_cast<char>('A' + i % 26);
  return s;
}

// Script, Output and OutputResult are globals, so a test that loops over cases calls SetUp itself
// to start each one afresh.
class ChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    Script = scripted::IoScript{};
    scripted::Follow();
    // Wrong values in every field, which OpenChannel must set.
    Output = TextChannel{-1, false, true, 77, {}};
    OutputResult = 0;
  }
  // A failure number left behind would make later writes do nothing, in whatever test runs next in
  // this process.
  void TearDown() override { OutputResult = 0; }

  static void Open(HandleKind type) {
    Script.handleType = type;
    OpenChannel(Output, kStandardOutput);
  }
  static void Write(const std::string& bytes) { WriteBytes(Output, bytes.data(), bytes.size()); }
};

const HandleKind kAllKinds[] = {HandleKind::kDiskFile, HandleKind::kCharDevice, HandleKind::kPipe,
                                HandleKind::kUnknown};

const char* KindName(HandleKind type) {
  switch (type) {
    case HandleKind::kDiskFile:
      return "disk file";
    case HandleKind::kCharDevice:
      return "character device";
    case HandleKind::kPipe:
      return "pipe";
    case HandleKind::kUnknown:
      return "unknown kind";
  }
  return "?";
}

// A statement's end flushes to devices, pipes and unknown handles, while a disk file keeps the
// text in the buffer: 9 + 6 + 2 bytes after both statements. The two spaces in the expected text
// come one from each statement.
TEST_F(ChannelTest, StatementsReachAllButDiskFilesWhenTheyEnd) {
  for (HandleKind kind : kAllKinds) {
    SCOPED_TRACE(KindName(kind));
    SetUp();
    Open(kind);
    const bool disk = kind == HandleKind::kDiskFile;
    WriteCText(Output, "testing: ");
    EXPECT_TRUE(Script.calls.empty()) << "written before the statement ended";
    EndWrite(Output);
    WriteShortText(Output, TextOf(" okay."));
    EndLine(Output);
    EXPECT_EQ(OutputResult, 0);
    if (disk) {
      EXPECT_TRUE(Script.calls.empty());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(Output.buffer), Output.fill),
                "testing:  okay.\r\n");
    } else {
      ASSERT_EQ(Script.calls.size(), 2u);
      EXPECT_EQ(Script.calls[0].asked, "testing: ");
      EXPECT_EQ(Script.calls[1].asked, " okay.\r\n");
      EXPECT_EQ(Script.calls[0].handle, kStandardOutput);
      EXPECT_EQ(Output.fill, 0);
    }
  }
}

// 300 bytes are two blocks of 128 and 44 left over. EndLine adds CR and LF: a disk file then holds
// 46 in the buffer, while the other kinds send those 46 as a third call.
TEST_F(ChannelTest, LongOutputGoesOutInBlocksOf128Bytes) {
  const std::string text = Bytes(300);
  for (HandleKind kind : kAllKinds) {
    SCOPED_TRACE(KindName(kind));
    SetUp();
    Open(kind);
    // In pieces that straddle the block boundaries.
    for (std::size_t at = 0; at < text.size(); at += 7)
      Write(text.substr(at, 7));
    ASSERT_EQ(Script.calls.size(), 2u);
    EXPECT_EQ(Script.calls[0].asked, text.substr(0, 128));
    EXPECT_EQ(Script.calls[1].asked, text.substr(128, 128));
    EXPECT_EQ(Output.fill, 44);
    EndLine(Output);
    if (kind == HandleKind::kDiskFile) {
      EXPECT_EQ(Script.calls.size(), 2u);
      EXPECT_EQ(Output.fill, 46);
    } else {
      ASSERT_EQ(Script.calls.size(), 3u);
      EXPECT_EQ(Script.calls[2].asked, text.substr(256) + "\r\n");
    }
  }
}

// The block goes out when byte 128 arrives, not when the next byte needs room; the CR and LF then
// go alone.
TEST_F(ChannelTest, AFullBlockIsWrittenAtOnceAndTheLineEndAfterIt) {
  Open(HandleKind::kPipe);
  Write(Bytes(128));
  ASSERT_EQ(Script.calls.size(), 1u);
  EndLine(Output);
  ASSERT_EQ(Script.calls.size(), 2u);
  EXPECT_EQ(Script.calls[1].asked, "\r\n");
}

// Each retry asks for all that is left, so the calls ask for 128, 78 and 28 bytes, with 50, 50 and
// 28 taken. A short write that is made good leaves no failure.
TEST_F(ChannelTest, AShortWriteToAnythingButADiskFileWritesTheRest) {
  const std::string text = Bytes(128);
  for (HandleKind kind : {HandleKind::kCharDevice, HandleKind::kPipe, HandleKind::kUnknown}) {
    SCOPED_TRACE(KindName(kind));
    SetUp();
    Script.mostPerCall = 50;
    Open(kind);
    Write(text);
    ASSERT_EQ(Script.calls.size(), 3u);
    EXPECT_EQ(Script.calls[1].asked, text.substr(50));
    EXPECT_EQ(Script.calls[2].asked, text.substr(100));
    EXPECT_EQ(Script.Delivered(), text) << "bytes lost";
    EXPECT_EQ(OutputResult, 0);
  }
}

// The first block asks for 128 bytes and 50 are taken. That counts as a failure for a disk file,
// so neither the other 78 nor the 72 bytes after the block are kept or written.
TEST_F(ChannelTest, AShortWriteToADiskFileIsFailure101) {
  Script.mostPerCall = 50;
  Open(HandleKind::kDiskFile);
  Write(Bytes(200));
  EXPECT_EQ(OutputResult, kShortDiskWrite);
  EXPECT_EQ(Script.calls.size(), 1u) << "the rest of a short write to a file was retried";
  EXPECT_EQ(Output.fill, 0) << "the rest of the text went on into the buffer";
}

TEST_F(ChannelTest, AWriteThatTakesNothingEndsTheFlush) {
  // Without an error it would otherwise be retried for ever.
  Script.mostPerCall = 0;
  Open(HandleKind::kPipe);
  WriteCText(Output, "abc");
  EndLine(Output);
  EXPECT_EQ(Script.calls.size(), 1u);
  EXPECT_NE(OutputResult, 0);
}

// The codes up to 88 in the table come out unchanged, while 89, 200 and 255 become 167, 56 and 1.
TEST_F(ChannelTest, FailureNumbersComeFromTheErrorCode) {
  struct Case {
    std::uint32_t error;
    int number;
  };
  const Case cases[] = {{28, 28}, {9, 9},    {32, 32},  {27, 27}, {1, 1},
                        {88, 88}, {89, 167}, {200, 56}, {255, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("error " + std::to_string(c.error));
    for (HandleKind kind : {HandleKind::kPipe, HandleKind::kDiskFile}) {
      SetUp();
      Script.failAtCall = 0;
      Script.failError = c.error;
      Open(kind);
      // 130 bytes overfill the 128-byte buffer, so a disk file too has to write, without a
      // statement end.
      Write(Bytes(130));
      EXPECT_EQ(OutputResult, c.number) << KindName(kind);
    }
  }
}

TEST_F(ChannelTest, AfterAFailureNothingMoreIsWritten) {
  Script.failAtCall = 0;
  Script.failError = 28;
  Open(HandleKind::kPipe);
  WriteCText(Output, "encoded");
  EndLine(Output);
  ASSERT_EQ(Script.calls.size(), 1u);
  ASSERT_EQ(OutputResult, 28);
  EXPECT_EQ(Output.fill, 0) << "the buffer counts as empty after a failed write";

  Script.failAtCall = -1;  // the handle would take bytes again
  // The first failure sticks in OutputResult and turns later writes into nothing, even when the
  // handle would accept them; 300 bytes would otherwise have caused two calls at once.
  Write(Bytes(300));
  WriteCText(Output, "testing: ");
  EndWrite(Output);
  WriteShortText(Output, TextOf(" okay."));
  EndLine(Output);
  EXPECT_EQ(Script.calls.size(), 1u);
  EXPECT_EQ(Output.fill, 0);
  EXPECT_EQ(OutputResult, 28) << "a later failure or success replaced the first one";
}

TEST_F(ChannelTest, ALineEndWhoseFullBufferFailsIsNotFlushedAgain) {
  Script.failAtCall = 0;
  Script.failError = 32;
  Open(HandleKind::kPipe);
  // 127 bytes leave room for one, so the flush falls between CR and LF, and EndLine meets the
  // failure halfway through its own work.
  Write(Bytes(127));
  EndLine(Output);  // the CR fills the buffer; its write fails; the LF is dropped
  ASSERT_EQ(Script.calls.size(), 1u);
  EXPECT_EQ(Script.calls[0].asked, Bytes(127) + "\r");
  EXPECT_EQ(OutputResult, 32);
}

// The buffer holds an encoded line: whatever leaves it, written or not, is cleared.
TEST_F(ChannelTest, WhatLeavesTheBufferIsCleared) {
  struct Case {
    const char* what;
    HandleKind kind;
    std::size_t bytes;
    int failAtCall;
  };
  const Case cases[] = {
      {"a line to a pipe", HandleKind::kPipe, 40, -1},
      {"a line whose write fails", HandleKind::kPipe, 40, 0},
      {"full blocks to a disk file", HandleKind::kDiskFile, 2 * kChannelBufferSize, -1},
      {"a full block whose write fails", HandleKind::kDiskFile, kChannelBufferSize, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Script.failAtCall = c.failAtCall;
    Script.failError = 28;
    Open(c.kind);
    Write(Bytes(c.bytes));
    EndWrite(Output);
    ASSERT_EQ(Output.fill, 0);
    // The whole buffer is compared, not the part up to fill, since old bytes beyond fill would
    // still hold the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Output.buffer), kChannelBufferSize),
              std::string(kChannelBufferSize, '\0'));
  }
}

TEST_F(ChannelTest, TextsAreAppendedUnchangedAndNullAppendsNothing) {
  Open(HandleKind::kPipe);
  WriteCText(Output, nullptr);
  EndWrite(Output);
  EXPECT_TRUE(Script.calls.empty());
  // The length is given because the text starts with a zero byte, which would end a C string at
  // once; %d is there to show that nothing is treated as a format.
  const std::string raw("\0\r\n\x7F\xFF%d ", 8);
  WriteShortText(Output, TextOf(raw));
  WriteShortText(Output, TextOf(""));
  WriteCText(Output, nullptr);
  WriteCText(Output, "\t|");
  EndWrite(Output);
  ASSERT_EQ(Script.calls.size(), 1u);
  EXPECT_EQ(Script.calls[0].asked, raw + "\t|");
}

// The closing step runs once in a process, so each case runs in a child process of its own and
// reports through its exit status (0: as expected), with the reason on standard error.
struct ClosingCase {
  const char* what;
  std::size_t buffered;  // bytes written before the closing step, beyond the full blocks
  int failureBefore;     // OutputResult when the closing step starts
  int failAtCall;        // call index that fails in the closing step, or -1
  std::size_t mostPerCall;
  int result;  // what the closing step returns
};

// Runs in the child process: two full blocks go out first, so that c.buffered bytes remain, then
// the closing step is called twice. The second call must return 0 and write nothing, even when the
// first one failed.
int RunClosingCase(const ClosingCase& c) {
  Script = scripted::IoScript{};
  scripted::Follow();
  Script.handleType = HandleKind::kDiskFile;
  OpenChannel(Output, kStandardOutput);
  const std::string text = Bytes(256 + c.buffered);
  WriteBytes(Output, text.data(), text.size());
  // Set after the buffer is filled, because a failure recorded earlier would have kept the bytes
  // out; the script's limits also wait until the full blocks are written.
  OutputResult = c.failureBefore;
  Script.failAtCall = c.failAtCall;
  Script.failError = 28;
  Script.mostPerCall = c.mostPerCall;
  const std::size_t callsBefore = Script.calls.size();
  const int first = RunClosingStep();
  const std::size_t callsAfterFirst = Script.calls.size();
  const int second = RunClosingStep();
  // One call at most: with 44 bytes buffered a short write of 10 is not tried again, and with none
  // there is nothing to write.
  const std::size_t expectedCalls = c.buffered > 0 ? 1 : 0;
  int problems = 0;
  const auto check = [&problems](bool ok, const char* message) {
    if (!ok) {
      std::fprintf(stderr, "%s\n", message);
      ++problems;
    }
  };
  check(callsBefore == 2, "the full blocks were not written before the closing step");
  check(first == c.result, "the closing step returned another number");
  check(callsAfterFirst - callsBefore == expectedCalls, "the closing step wrote another count");
  if (expectedCalls == 1)
    check(Script.calls.back().asked == text.substr(256), "the closing step wrote other bytes");
  check(second == 0, "a second closing step returned a failure");
  check(Script.calls.size() == callsAfterFirst, "a second closing step wrote again");
  return problems == 0 ? 0 : 1;
}

// An earlier failure of 28 neither stops the closing step from writing its 44 bytes nor comes back
// as its result, which is 0. SIZE_MAX sets no limit on a call, and 10 makes the 44-byte write
// short.
TEST(ClosingStep, WritesWhatIsBufferedOnceAndReportsItsOwnFailure) {
  const ClosingCase cases[] = {
      {"the rest of a file", 44, 0, -1, SIZE_MAX, 0},
      {"after an earlier failure", 44, 28, -1, SIZE_MAX, 0},
      {"nothing buffered", 0, 0, -1, SIZE_MAX, 0},
      {"its write fails", 44, 0, 0, SIZE_MAX, 28},
      {"its write is short", 44, 0, -1, 10, kShortDiskWrite},
  };
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(std::_Exit(RunClosingCase(c)), testing::ExitedWithCode(0), "");
  }
}

// The number is plain decimal, while address and fault code are padded to eight upper-case hex
// digits; a fault code of 0 leaves the bracketed part out.
TEST(FormatReportLine, WritesTheExactLine) {
  struct Case {
    int number;
    std::uint32_t address;
    std::uint32_t faultCode;
    std::string line;
  };
  const Case cases[] = {
      {203, 0xABCD, 0, "Runtime error 203 at 0000ABCD.\r\n"},
      {216, 0x1234, 0x000B0001, "Runtime error 216 at 00001234 (Exception 000B0001).\r\n"},
      {28, 0, 0, "Runtime error 28 at 00000000.\r\n"},
      {1, 0xDEADBEEF, 0, "Runtime error 1 at DEADBEEF.\r\n"},
      {200, 0x00FF00FF, 0x00080001, "Runtime error 200 at 00FF00FF (Exception 00080001).\r\n"},
      {0, 0xFFFFFFFF, 0xFFFFFFFF, "Runtime error 0 at FFFFFFFF (Exception FFFFFFFF).\r\n"},
      {2147483647, 0xFFFFFFFF, 0xFFFFFFFF,
       "Runtime error 2147483647 at FFFFFFFF (Exception FFFFFFFF).\r\n"},
  };
  for (const Case& c : cases) {
    // Eight spare bytes filled with # stand behind the capacity, so a write past the returned
    // length shows, a terminating zero included.
    char line[kReportLineCapacity + 8];
    std::memset(line, '#', sizeof line);
    const std::size_t length = FormatReportLine(line, c.number, c.address, c.faultCode);
    ASSERT_LE(length, kReportLineCapacity);
    EXPECT_EQ(std::string(line, length), c.line);
    for (std::size_t i = length; i < sizeof line; ++i)
      ASSERT_EQ(line[i], '#') << "byte " << i << " written for " << c.line;
  }
}

}  // namespace
}  // namespace pwscramble
