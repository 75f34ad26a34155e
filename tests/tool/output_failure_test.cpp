// SPDX-License-Identifier: MIT
// Failed output and an exhausted heap: the report line on standard error, the exit status and
// what standard output received.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace pwscramble_e2e {
namespace {

// The tool linked with a heap that never has memory.
constexpr const char* kExhaustedHeapTool = PWSCRAMBLE_E2E_EXHAUSTED_HEAP_TOOL;

enum class Sink { kDevFull, kClosed, kBrokenPipe, kLimitedFile };

// One way to make output fail and what must come of it. RunFailing reads only sink, passwordLength
// and fileSizeLimit; the other fields are for the test's expectations and its name.
struct FailureCase {
  const char* name;
  Sink sink;
  std::size_t passwordLength;  // 0: no argument
  rlim_t fileSizeLimit;        // for kLimitedFile
  // Expected both in the report line and as the exit status.
  int number;
  std::size_t fileBytes;  // for kLimitedFile: the digits that reached the file
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

struct FailureRun {
  Outcome outcome;
  std::string file;  // for kLimitedFile
};

// Runs the tool once against the sink of c. The password is seeded with its own length, so
// repeated runs of a case pass the same argument and their addresses can be compared.
FailureRun RunFailing(const FailureCase& c) {
  std::vector<std::string> args;
  if (c.passwordLength > 0)
    args.push_back(RandomPassword(c.passwordLength, static_cast<std::uint32_t>(c.passwordLength)));
  FailureRun run;
  switch (c.sink) {
    case Sink::kDevFull: {
      // Opening /dev/full succeeds but each write to it fails with ENOSPC, which is 28 on Linux.
      const Fd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
      run.outcome = RunWithStdout(kTool, args, full.get());
      break;
    }
    case Sink::kClosed:
      run.outcome = RunWithStdout(kTool, args, -1);
      break;
    case Sink::kBrokenPipe: {
      Pipe pipe = MakePipe();
      // The read end has to go before the tool starts. With a reader left, the pipe would take
      // these few bytes and the write would succeed instead of failing with EPIPE, 32 on Linux.
      pipe.read.Reset();
      run.outcome = RunWithStdout(kTool, args, pipe.write.get());
      break;
    }
    case Sink::kLimitedFile: {
      const Fd file = MakeScratchFile();
      run.outcome = RunWithStdout(kTool, args, file.get(), c.fileSizeLimit);
      // The descriptor stays open across the run, so what got through before the limit can be read
      // back from it.
      run.file = FileContents(file.get());
      break;
    }
  }
  return run;
}

class OutputFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OutputFailureTest, ReportsTheFailureAndExitsWithItsNumber) {
  const FailureCase& c = GetParam();
  const FailureRun first = RunFailing(c);
  const std::optional<std::uint32_t> address = ReportAddress(first.outcome.err);
  // Stops here when there is no report, because the address is dereferenced below.
  ASSERT_TRUE(address) << Escaped(first.outcome.err);
  // The address comes from the report itself, so this checks the rest: the number, the eight-digit
  // form, no fault code and nothing after the line end.
  EXPECT_EQ(first.outcome.err, ReportLine(c.number, *address)) << Escaped(first.outcome.err);
  EXPECT_EQ(first.outcome.status, c.number);
  if (c.sink == Sink::kLimitedFile) {
    EXPECT_EQ(first.file.size(), c.fileBytes) << Escaped(first.file);
    // Each limit falls inside the encoded digits, so no line end or label can reach the file. The
    // tightest cases are 34 bytes with 111 digits against a limit of 100, and 40 bytes with 129
    // against 128. An empty file passes too.
    EXPECT_TRUE(std::all_of(first.file.begin(), first.file.end(), [](char ch) {
      return ch >= '0' && ch <= '9';
    })) << Escaped(first.file);
  }

  // The address is an offset into the image, so address-space randomisation does not move it.
  const FailureRun second = RunFailing(c);
  EXPECT_EQ(ReportAddress(second.outcome.err), address) << Escaped(second.outcome.err);

  if (!kHasLineInfo) return;
  const std::optional<std::string> source = SourceOf(kTool, *address);
  // The checks above have already run by now; only the source position goes unchecked.
  if (!source) GTEST_SKIP() << "addr2line is not available";
  EXPECT_NE(source->find("src/tool/tool.cpp:"), std::string::npos) << *source;
}

// 38 bytes put the 128-byte boundary in the label, 34 bytes in the verdict; a file-size limit
// of 100 bytes then cuts that block short. 254 bytes fill six blocks and leave 22 bytes for the
// end, where a limit of 768 refuses them.
INSTANTIATE_TEST_SUITE_P(
    Sinks, OutputFailureTest,
    ::testing::Values(FailureCase{"DevFull", Sink::kDevFull, 3, 0, 28, 0},
                      FailureCase{"DevFullBlankMessage", Sink::kDevFull, 0, 0, 28, 0},
                      FailureCase{"ClosedStdout", Sink::kClosed, 3, 0, 9, 0},
                      FailureCase{"ClosedStdoutBlankMessage", Sink::kClosed, 0, 0, 9, 0},
                      FailureCase{"BrokenPipe", Sink::kBrokenPipe, 3, 0, 32, 0},
                      FailureCase{"BrokenPipeBlankMessage", Sink::kBrokenPipe, 0, 0, 32, 0},
                      FailureCase{"NoRoomAtTheEnd", Sink::kLimitedFile, 3, 0, 27, 0},
                      FailureCase{"NoRoomForBlankMessage", Sink::kLimitedFile, 0, 0, 27, 0},
                      FailureCase{"ShortBlockInEncodedLine", Sink::kLimitedFile, 254, 100, 101,
                                  100},
                      FailureCase{"ShortBlockInLabel", Sink::kLimitedFile, 38, 100, 101, 100},
                      FailureCase{"ShortBlockInVerdict", Sink::kLimitedFile, 34, 100, 101, 100},
                      FailureCase{"NoRoomAfterFullBlock", Sink::kLimitedFile, 40, 128, 27, 128},
                      FailureCase{"NoRoomAfterSixBlocks", Sink::kLimitedFile, 254, 768, 27, 768}),
    [](const auto& p) { return std::string(p.param.name); });

// The report names the statement whose check found the failure, whatever the failure was.
TEST(OutputFailureSites, EachStatementHasItsOwnAddress) {
  const auto addressOf = [](const FailureCase& c) {
    return ReportAddress(RunFailing(c).outcome.err).value_or(0);
  };
  // 254 bytes encode to 771 digits, so the first 128-byte block is written, and cut at 100, while
  // the first line is still being printed.
  const std::uint32_t line = addressOf({"", Sink::kLimitedFile, 254, 100, 101, 0});
  const std::uint32_t label = addressOf({"", Sink::kLimitedFile, 38, 100, 101, 0});
  const std::uint32_t verdict = addressOf({"", Sink::kLimitedFile, 34, 100, 101, 0});
  // The whole output is 18 + 2 + 17 = 37 bytes, less than a block, so a regular file sees no write
  // before the end and the limit of 0 is met there.
  const std::uint32_t end = addressOf({"", Sink::kLimitedFile, 3, 0, 27, 0});
  const std::uint32_t message = addressOf({"", Sink::kDevFull, 0, 0, 28, 0});
  // The map serves as a set: two statements reporting the same address would fall on one key and
  // leave fewer than five entries.
  const std::map<std::uint32_t, int> distinct = {
      {line, 0}, {label, 0}, {verdict, 0}, {end, 0}, {message, 0}};
  EXPECT_EQ(distinct.size(), 5u) << line << " " << label << " " << verdict << " " << end << " "
                                 << message;
  // The same 3-byte password that fails at the end on a regular file fails at the first line here,
  // because on these sinks a statement's output is written as soon as the statement ends.
  EXPECT_EQ(addressOf({"", Sink::kDevFull, 3, 0, 28, 0}), line);
  EXPECT_EQ(addressOf({"", Sink::kClosed, 3, 0, 9, 0}), line);
  EXPECT_EQ(addressOf({"", Sink::kBrokenPipe, 3, 0, 32, 0}), line);
}

TEST(ExhaustedHeap, ReportsTheEncodersRequest) {
  const Outcome first = RunProgram(kExhaustedHeapTool, {"abc"});
  const std::optional<std::uint32_t> address = ReportAddress(first.err);
  ASSERT_TRUE(address) << Escaped(first.err);
  EXPECT_EQ(first.err, ReportLine(203, *address)) << Escaped(first.err);
  // The encoder's request fails before anything is printed, so standard output stays empty.
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.status, 203);
  EXPECT_EQ(ReportAddress(RunProgram(kExhaustedHeapTool, {"abc"}).err), address);

  if (!kHasLineInfo) return;
  const std::optional<std::string> source = SourceOf(kExhaustedHeapTool, *address);
  if (!source) GTEST_SKIP() << "addr2line is not available";
  // The address must lead to the encoder's source, not to tool.cpp as for failed output.
  EXPECT_NE(source->find("src/tool/encode.cpp:"), std::string::npos) << *source;
}

// Every malloc returns null in this program, so the full message with status 0 shows that the
// blank path does not depend on the heap.
TEST(ExhaustedHeap, BlankMessageNeedsNoMemory) {
  const Outcome outcome = RunProgram(kExhaustedHeapTool, {});
  EXPECT_EQ(outcome.out, kBlankMessage);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace pwscramble_e2e
