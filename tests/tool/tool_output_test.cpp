// SPDX-License-Identifier: MIT
// The tool's output on a pipe, a regular file and a record socket, byte for byte.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace pwscramble_e2e {
namespace {

using Args = std::vector<std::string>;

// The same run with standard output on a pipe and on a regular file gives the same bytes.
struct Sinks {
  Outcome pipe;
  Outcome file;
};

Sinks RunOnPipeAndFile(const Args& args) {
  Sinks sinks{RunProgram(kTool, args), {}};
  const Fd file = MakeScratchFile();
  sinks.file = RunWithStdout(kTool, args, file.get());
  sinks.file.out = FileContents(file.get());
  return sinks;
}

struct BlankCase {
  const char* name;
  Args args;
};

void PrintTo(const BlankCase& c, std::ostream* os) {
  *os << c.name;
}

class BlankPasswordTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankPasswordTest, PrintsTheMessageAndSucceeds) {
  const Sinks sinks = RunOnPipeAndFile(GetParam().args);
  for (const Outcome* outcome : {&sinks.pipe, &sinks.file}) {
    EXPECT_EQ(outcome->out, kBlankMessage) << Escaped(outcome->out);
    EXPECT_EQ(outcome->err, "");
    EXPECT_EQ(outcome->status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentTexts, BlankPasswordTest,
    ::testing::Values(BlankCase{"NoArgument", {}}, BlankCase{"EmptyArgument", {""}},
                      BlankCase{"Blank", {" "}}, BlankCase{"Tab", {"\t"}},
                      BlankCase{"ByteOne", {"\x01"}}, BlankCase{"LineEnds", {"\r\n"}},
                      BlankCase{"EveryControlByte",
                                {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                                 "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e"
                                 "\x1f\x20"}},
                      BlankCase{"SeveralBlankPieces", {"  ", "", "\t \t", " \x1f "}}),
    [](const auto& p) { return std::string(p.param.name); });

struct SplitCase {
  const char* name;
  Args args;
  std::string password;
};

std::string BytesFrom127() {
  std::string bytes;
  for (int b = 127; b <= 255; ++b)
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(b)));
  return bytes;
}

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ArgumentSplitTest, EncodesTheFirstArgument) {
  const SplitCase& c = GetParam();
  const Outcome outcome = RunProgram(kTool, c.args);
  const ToolLines lines = SplitFirstLine(outcome.out);
  ASSERT_TRUE(lines.found) << Escaped(outcome.out);
  EXPECT_TRUE(IsEncodedText(lines.encoded, c.password.size()));
  EXPECT_EQ(Escaped(Decode(lines.encoded)), Escaped(c.password));
  // The verdict shows that the tool compared with the same password.
  EXPECT_EQ(lines.rest, kOkayLine) << Escaped(lines.rest);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentTexts, ArgumentSplitTest,
    ::testing::Values(SplitCase{"LeadingBlanks", {"   abc"}, "abc"},
                      SplitCase{"TabSeparates", {"first\tsecond"}, "first"},
                      SplitCase{"QuotesDoNotGroup", {"\"a b\""}, "\"a"},
                      SplitCase{"FurtherArgumentsIgnored", {"a", "b"}, "a"},
                      SplitCase{"BlankPiecesBefore", {"", " \t ", "pw", "other"}, "pw"},
                      SplitCase{"ControlByteSeparates", {"left\x01right"}, "left"},
                      SplitCase{"BackslashAndApostropheAreBytes", {"it\\'s\\"}, "it\\'s\\"},
                      SplitCase{"Byte33IsPartOfThePassword", {"!!"}, "!!"},
                      SplitCase{"BytesFrom127To255Kept", {BytesFrom127()}, BytesFrom127()}),
    [](const auto& p) { return std::string(p.param.name); });

// Random passwords of byte values 33 to 255; the seed is the length, so runs repeat.
class PasswordLengthTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PasswordLengthTest, ExactBytesOnPipeAndFile) {
  const std::size_t length = GetParam();
  const std::string password = RandomPassword(length, static_cast<std::uint32_t>(length));
  const bool survives = length <= 254;
  const Sinks sinks = RunOnPipeAndFile({password});
  for (const Outcome* outcome : {&sinks.pipe, &sinks.file}) {
    SCOPED_TRACE(outcome == &sinks.pipe ? "pipe" : "regular file");
    const ToolLines lines = SplitFirstLine(outcome->out);
    ASSERT_TRUE(lines.found) << Escaped(outcome->out);
    EXPECT_TRUE(IsEncodedText(lines.encoded, length));
    // Nothing follows the verdict line.
    EXPECT_EQ(lines.rest, survives ? kOkayLine : kFailedLine) << Escaped(lines.rest);
    EXPECT_EQ(Escaped(Decode(lines.encoded)), Escaped(survives ? password : ""));
    EXPECT_EQ(outcome->err, "");
    EXPECT_EQ(outcome->status, 0);
  }
}

// 255 bytes is the most a password holds, and a longer argument is cut to it: both encode as
// the two salts alone and fail the self-test.
INSTANTIATE_TEST_SUITE_P(Lengths, PasswordLengthTest,
                         ::testing::Values(1, 2, 3, 38, 39, 40, 41, 42, 100, 127, 128, 200, 253,
                                           254, 255, 256, 300),
                         [](const auto& p) { return "Length" + std::to_string(p.param); });

// On a pipe-like handle every statement reaches the handle as it ends. A record socket keeps
// each write apart, so the writes can be seen one by one.
std::vector<std::string> RecordsWritten(const Args& args, int& status) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    ADD_FAILURE() << "socketpair";
    return {};
  }
  const Fd ours(ends[0]);
  Fd theirs(ends[1]);
  Outcome outcome = RunWithStdout(kTool, args, theirs.get());
  theirs.Reset();
  status = outcome.status;
  EXPECT_EQ(outcome.err, "");
  std::vector<std::string> records;
  char record[4096];
  for (;;) {
    const ssize_t n = recv(ours.get(), record, sizeof record, 0);
    if (n <= 0) break;
    records.emplace_back(record, static_cast<std::size_t>(n));
  }
  return records;
}

// Long output leaves the buffer in blocks of 128 bytes before its statement ends.
std::vector<std::string> Blocks(const std::string& statement) {
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < statement.size(); i += 128)
    blocks.push_back(statement.substr(i, 128));
  return blocks;
}

class StatementWritesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StatementWritesTest, EachStatementIsWrittenWhenItEnds) {
  const std::size_t length = GetParam();
  const std::string password = RandomPassword(length, static_cast<std::uint32_t>(length));
  int status = -1;
  const std::vector<std::string> records = RecordsWritten({password}, status);
  ASSERT_GE(records.size(), 3u);
  std::string firstLine;
  for (std::size_t i = 0; i + 2 < records.size(); ++i)
    firstLine += records[i];
  ASSERT_TRUE(firstLine.ends_with("\r\n")) << Escaped(firstLine);
  const std::string encoded = firstLine.substr(0, firstLine.size() - 2);
  EXPECT_TRUE(IsEncodedText(encoded, length));
  EXPECT_EQ(Decode(encoded), password);

  std::vector<std::string> expected = Blocks(firstLine);
  expected.push_back("testing: ");
  expected.push_back(" okay.\r\n");
  EXPECT_EQ(records, expected);
  EXPECT_EQ(status, 0);
}

// 38 bytes give a 125-byte first line, 39 exactly 128, 40 one byte more than a block.
INSTANTIATE_TEST_SUITE_P(Lengths, StatementWritesTest, ::testing::Values(3, 38, 39, 40, 254),
                         [](const auto& p) { return "Length" + std::to_string(p.param); });

TEST(StatementWrites, BlankMessageIsOneWrite) {
  int status = -1;
  EXPECT_EQ(RecordsWritten({}, status), std::vector<std::string>{std::string(kBlankMessage)});
  EXPECT_EQ(status, 0);
}

// Sizes of the tool's writes to a regular file on standard output, as strace saw them; nullopt
// when strace cannot trace here.
std::optional<std::vector<std::size_t>> TracedWriteSizes(const Args& args, std::string& out) {
  Outcome outcome;
  auto sizes = StandardOutputWrites(kTool, args, "", Sink::kFile, &outcome);
  if (!sizes) return std::nullopt;
  out = outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  return sizes;
}

class FileWritesTest : public ::testing::TestWithParam<std::size_t> {};

// A regular file gets 128-byte blocks as the buffer fills and the rest at the end; output
// shorter than a block is written once, at the end.
TEST_P(FileWritesTest, BlocksAndTheRestAtTheEnd) {
  const std::size_t length = GetParam();
  const std::string password = RandomPassword(length, static_cast<std::uint32_t>(length));
  std::string out;
  const auto sizes = TracedWriteSizes({password}, out);
  if (!sizes) GTEST_SKIP() << "strace cannot trace here";
  const std::size_t total = 3 * (length + 3) + 2 + kOkayLine.size();
  ASSERT_EQ(out.size(), total) << Escaped(out);
  std::vector<std::size_t> expected(total / 128, 128);
  if (total % 128 != 0) expected.push_back(total % 128);
  EXPECT_EQ(*sizes, expected);
}

// 30 bytes make 118 bytes of output, 36 make 136, 254 make 790.
INSTANTIATE_TEST_SUITE_P(Lengths, FileWritesTest, ::testing::Values(3, 30, 36, 254),
                         [](const auto& p) { return "Length" + std::to_string(p.param); });

TEST(FileWrites, BlankMessageAtTheEnd) {
  std::string out;
  const auto sizes = TracedWriteSizes({}, out);
  if (!sizes) GTEST_SKIP() << "strace cannot trace here";
  EXPECT_EQ(out, kBlankMessage);
  EXPECT_EQ(*sizes, std::vector<std::size_t>{kBlankMessage.size()});
}

}  // namespace
}  // namespace pwscramble_e2e
