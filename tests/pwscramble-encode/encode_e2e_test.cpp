// SPDX-License-Identifier: MIT
// pwscramble-encode in batch, as a script runs it: passwords one a line from standard input and
// from files, standard output to a file, /dev/null, /dev/full, a pipe nobody reads or a closed
// handle. Each case checks standard error and the exit status exactly, and every output line
// against the library: the encoded line of its input line's password, or empty.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "encode_e2e.h"
#include "line_programs.h"
#include "process.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble_e2e {
namespace {

Outcome RunEncoder(const std::vector<std::string>& args, std::string_view input,
                   Sink sink = Sink::kFile, const char* folder = nullptr) {
  return RunWithInput(kEncoder, args, input, sink, folder);
}

std::string Refused(std::string_view name, int line, std::string_view reason) {
  return "pwscramble-encode: " + std::string(name) + ":" + std::to_string(line) + ": " +
         std::string(reason) + "\n";
}

constexpr std::string_view kBlank = "blank password";
constexpr std::string_view kTooLong = "password longer than 254 bytes";

struct BatchCase {
  const char* name;
  std::string input;
  // The password each output line must encode, in order; nullopt for an empty output line.
  std::vector<std::optional<std::string>> passwords;
  std::string err;
  int status;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
  *os << c.name;
}

class EncodeBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(EncodeBatch, OneOutputLineForEachInputLine) {
  const BatchCase& c = GetParam();
  const Outcome outcome = RunEncoder({}, c.input);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  ExpectEncodedLines(outcome.out, c.passwords);
}

std::vector<BatchCase> BatchCases() {
  const std::string all = AllBytesButLineFeed();
  const std::string longest(254, 'x');
  const std::string oneTooMany(255, 'y');
  return {
      {"plain", "alpha\nbravo\n", {"alpha", "bravo"}, "", 0},
      {"blanks_and_tabs_inside", " a b \n\tc\td\t\n", {" a b ", "\tc\td\t"}, "", 0},
      {"crlf_endings", "alpha\r\nbravo\r\n", {"alpha", "bravo"}, "", 0},
      {"only_one_cr_removed", "alpha\r\r\n\rbravo\n", {"alpha\r", "\rbravo"}, "", 0},
      {"last_line_without_lf", "alpha\nbravo", {"alpha", "bravo"}, "", 0},
      {"empty_input", "", {}, "", 0},
      {"empty_lines",
       "\nalpha\n\r\n\n",
       {std::nullopt, "alpha", std::nullopt, std::nullopt},
       Refused("stdin", 1, kBlank) + Refused("stdin", 3, kBlank) + Refused("stdin", 4, kBlank),
       1},
      {"longest_password",
       longest + "\n" + longest + "\r\n" + longest,
       {longest, longest, longest},
       "",
       0},
      {"too_long",
       oneTooMany + "\nalpha\n" + oneTooMany + "\r\n" + std::string(300, 'z') + "\n" + oneTooMany,
       {std::nullopt, "alpha", std::nullopt, std::nullopt, std::nullopt},
       Refused("stdin", 1, kTooLong) + Refused("stdin", 3, kTooLong) +
           Refused("stdin", 4, kTooLong) + Refused("stdin", 5, kTooLong),
       1},
      {"huge_line",
       std::string(100000, 'h') + "\nalpha\n",
       {std::nullopt, "alpha"},
       Refused("stdin", 1, kTooLong),
       1},
      {"every_byte_but_lf", all + "\n", {all}, "", 0},
      {"zero_bytes_inside",
       std::string("a\0b\n\0\n", 6),
       {std::string("a\0b", 3), std::string(1, '\0')},
       "",
       0},
  };
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncodeBatch, ::testing::ValuesIn(BatchCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The salts come from the system's random source for every line, so repeating a password in one
// batch repeats nothing of its line. The password is long enough that its mask digits make two
// equal lines all but impossible.
TEST(EncodeBatchSalts, TheSamePasswordGivesDifferentLines) {
  const std::string password = "the same password, over and over again";
  std::string input;
  for (int i = 0; i < 20; ++i)
    input += password + "\n";
  const Outcome outcome = RunEncoder({}, input);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ExpectEncodedLines(outcome.out, std::vector<std::optional<std::string>>(20, password));
  std::set<std::string> lines;
  for (std::size_t start = 0; start < outcome.out.size();) {
    const std::size_t end = outcome.out.find('\n', start);
    lines.insert(outcome.out.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(lines.size(), 20u);
}

// Output to /dev/null, a character device that is no terminal, goes out in full buffers as to a
// file or a pipe: nobody waits there for each line.
TEST(EncodeBatchWrites, DevNullGetsFullBuffers) {
  std::string input;
  std::size_t bytes = 0;
  for (int i = 0; i < 300; ++i) {
    input += std::string(254, static_cast<char>('a' + i % 26)) + "\n";
    bytes += 3 * (254 + 3) + 1;
  }
  const auto sizes = StandardOutputWrites(kEncoder, {}, input);
  if (!sizes) GTEST_SKIP() << "strace cannot trace here";
  std::vector<std::size_t> expected(bytes / 4096, 4096);
  expected.push_back(bytes % 4096);
  EXPECT_EQ(*sizes, expected);
}

class EncodeFiles : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(EncodeFiles, ReadsFilesAndStandardInputInOrder) {
  const std::string one = folder_.File("one", "first\n\n");
  const std::string two = folder_.File("two", std::string(255, 'w') + "\nthird");
  const Outcome outcome = RunEncoder({one, "-", two}, "second\n");
  // Line numbers count within each input.
  EXPECT_EQ(outcome.err, Refused(one, 2, kBlank) + Refused(two, 1, kTooLong));
  EXPECT_EQ(outcome.status, 1);
  ExpectEncodedLines(outcome.out, {"first", std::nullopt, "second", std::nullopt, "third"});
}

TEST_F(EncodeFiles, UnreadableFilesAreReportedAndSkipped) {
  const std::string good = folder_.File("good", "kept\n");
  const std::string missing = folder_.path() + "/missing";
  const Outcome outcome = RunEncoder({missing, good, folder_.path()}, "");
  EXPECT_EQ(outcome.err, "pwscramble-encode: " + missing + ": " + std::strerror(ENOENT) + "\n" +
                             "pwscramble-encode: " + folder_.path() + ": " + std::strerror(EISDIR) +
                             "\n");
  EXPECT_EQ(outcome.status, 2);
  ExpectEncodedLines(outcome.out, {"kept"});
}

// After "--" a name that starts with "-" is a file, while "-" alone is still standard input.
TEST_F(EncodeFiles, DoubleDashEndsOptions) {
  folder_.File("--prompt", "dashes\n");
  const Outcome outcome =
      RunEncoder({"--", "--prompt", "-"}, "stdin too\n", Sink::kFile, folder_.path().c_str());
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  ExpectEncodedLines(outcome.out, {"dashes", "stdin too"});
}

TEST(EncodeOptions, HelpAndVersion) {
  const Outcome help = RunEncoder({"--help"}, "unread\n");
  EXPECT_EQ(help.out.rfind("Usage: pwscramble-encode [OPTION]... [FILE]...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\n      --prompt "), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);

  const Outcome version = RunEncoder({"-", "--version"}, "unread\n");
  EXPECT_EQ(version.out, std::string("pwscramble-encode ") + kVersion + "\nLicense MIT\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

TEST(EncodeOptions, UsageErrors) {
  const std::string hint = "Try 'pwscramble-encode --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--help", "-x"}, "pwscramble-encode: unknown option '-x'\n" + hint},
      {{"--bogus"}, "pwscramble-encode: unknown option '--bogus'\n" + hint},
      {{"--prompt=yes"}, "pwscramble-encode: unknown option '--prompt=yes'\n" + hint},
      {{"-p"}, "pwscramble-encode: unknown option '-p'\n" + hint},
      {{"--prompt", "-"}, "pwscramble-encode: --prompt reads no FILE\n" + hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome outcome = RunEncoder(c.args, "unread\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, 2);
  }
}

// Without a terminal (a session of its own, as under cron) --prompt has nowhere to ask, and it
// never falls back to standard input.
TEST(EncodeOptions, PromptWithoutATerminal) {
  const Fd in = ScratchFileWith("on standard input\non standard input\n");
  const Fd out = MakeScratchFile();
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdoutFd = out.get();
  setup.stderrFd = err.write.get();
  setup.stdinFd = in.get();
  setup.newSession = true;
  const pid_t pid = StartChild(kEncoder, {"--prompt"}, setup);
  err.write.Reset();
  EXPECT_EQ(ReadAll(err.read.get()), "pwscramble-encode: no terminal to ask for the password on\n");
  EXPECT_EQ(WaitChild(pid), 2);
  EXPECT_EQ(FileContents(out.get()), "");
}

class EncodeWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

// A failed write is reported once, whether it happens when the buffer fills or at the end.
TEST_P(EncodeWriteFailure, IsReportedWithStatusTwo) {
  for (int lines : {1, 200}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    std::string input;
    for (int i = 0; i < lines; ++i)
      input += "a password of some length\n";
    ExpectWriteErrorReported(kEncoder, "pwscramble-encode", GetParam(), input);
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, EncodeWriteFailure, ::testing::ValuesIn(WriteFailureCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Every line is decoded again before it is written: with a decoder that gets it wrong, no wrong
// line reaches standard output, and the status tells of an internal error.
TEST(EncodeSelfCheck, ALineThatDoesNotDecodeBackIsNeverWritten) {
  const Outcome outcome = RunWithInput(kWrongDecoder, {}, "wrong\nx\nalpha\n\n");
  const std::string internal = "internal error: the encoded line does not decode back";
  EXPECT_EQ(outcome.err, Refused("stdin", 2, internal) + Refused("stdin", 3, internal) +
                             Refused("stdin", 4, kBlank));
  EXPECT_EQ(outcome.status, 3);
  // The one line that did decode back is right for the library's own decoder too.
  ExpectEncodedLines(outcome.out, {"wrong", std::nullopt, std::nullopt, std::nullopt});
}

}  // namespace
}  // namespace pwscramble_e2e
