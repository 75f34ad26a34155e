// SPDX-License-Identifier: MIT
// pwscramble-encode in batch, as a script runs it: passwords one a line from standard input and
// from files, standard output to a file, /dev/null, /dev/full, a pipe nobody reads or a closed
// handle. Each case checks standard error and the exit status exactly, and every output line
// against the library: the encoded line of its input line's password, or empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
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
      // The mark may be an editor's or the password's own first bytes: which, only the user
      // knows.
      {"byte_order_mark",
       "\xEF\xBB\xBF"
       "alpha\nbravo\n",
       {std::nullopt, "bravo"},
       Refused("stdin", 1, "line starts with a UTF-8 byte-order mark"),
       1},
      {"mark_on_a_later_line",
       "alpha\n\xEF\xBB\xBF"
       "bravo\n",
       {"alpha",
        "\xEF\xBB\xBF"
        "bravo"},
       "",
       0},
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

// Every line has a seed of its own, stretched from the system's random bytes, which are asked
// for again every 4096 lines and in every run: repeating a password, within a batch, across
// batches or in another run, repeats no seed. A sealed line is its password and its two salts,
// so two lines of one password are the same text exactly when their salts are: of 16,600 lines,
// about 1,940 repeat the salts of an earlier one. 2,600 are a fault, not chance; seeds repeated
// from batch to batch or from run to run repeat 4,096 lines more. Every line is sealed.
TEST(EncodeBatchSalts, TheSamePasswordRepeatsOnlyWithItsSalts) {
  const std::string password = "the same password, over and over again";
  constexpr std::size_t kLines = 8300;  // three batches of seeds
  std::string input;
  for (std::size_t i = 0; i < kLines; ++i)
    input += password + "\n";
  std::map<std::string, std::string> lineOfSalts;
  for (int run = 0; run < 2; ++run) {
    const Outcome outcome = RunEncoder({}, input);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ExpectEncodedLines(outcome.out, std::vector<std::optional<std::string>>(kLines, password));
    for (std::size_t start = 0; start < outcome.out.size();) {
      const std::size_t end = outcome.out.find('\n', start);
      const std::string line = outcome.out.substr(start, end - start);
      const auto [known, added] =
          lineOfSalts.emplace(line.substr(0, 3) + line.substr(end - start - 3), line);
      EXPECT_EQ(known->second, line) << "two lines of the same password and salts";
      EXPECT_TRUE(pwscramble::IsSealed(line)) << line;
      start = end + 1;
    }
  }
  EXPECT_GT(lineOfSalts.size(), 2 * kLines - 2600);
}

// Output to /dev/null, a character device that is no terminal, goes out in buffers of 64 KiB as
// to a file or a pipe, since nobody waits there for each line, and every write ends with a line.
TEST(EncodeBatchWrites, WritesHoldWholeLines) {
  std::string input;
  for (int i = 0; i < 300; ++i)
    input += std::string(254, static_cast<char>('a' + i % 26)) + "\n";
  const auto sizes = StandardOutputWrites(kEncoder, {}, input);
  if (!sizes) GTEST_SKIP() << "strace cannot trace here";
  // Lines of 772 bytes: 84 of them fit 64 KiB, the 85th would be cut.
  EXPECT_EQ(*sizes, (std::vector<std::size_t>{84 * 772, 84 * 772, 84 * 772, 48 * 772}));
}

// On a terminal, where someone waits for each line, a line's encoded line shows before the
// program reads on: a line of a pipe is answered while the next one is still to come.
TEST(EncodeBatchWrites, OnATerminalEachLineShowsBeforeTheNextIsRead) {
  const Fd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(master.get(), 0);
  ASSERT_EQ(grantpt(master.get()), 0);
  ASSERT_EQ(unlockpt(master.get()), 0);
  const Fd terminal(open(ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(terminal.get(), 0);
  Pipe in = MakePipe();
  ChildSetup setup;
  setup.stdinFd = in.read.get();
  setup.stdoutFd = terminal.get();
  setup.alarmSeconds = 60;
  const pid_t child = StartChild(kEncoder, {}, setup);
  std::string shown;
  for (const std::string_view password : {"first\n", "second\n"}) {
    ASSERT_EQ(write(in.write.get(), password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
    // The terminal ends each line with CR LF.
    const std::size_t before = shown.size();
    while (shown.find('\n', before) == std::string::npos) {
      pollfd ready = {master.get(), POLLIN, 0};
      ASSERT_EQ(poll(&ready, 1, 20000), 1) << "no line shown for " << password;
      char bytes[512];
      const ssize_t got = read(master.get(), bytes, sizeof bytes);
      ASSERT_GT(got, 0);
      shown.append(bytes, static_cast<std::size_t>(got));
    }
  }
  in.write.Reset();
  EXPECT_EQ(WaitChild(child), 0);
  std::erase(shown, '\r');
  ExpectEncodedLines(shown, {"first", "second"});
}

// 200 runs appending to one file at once, each opening it as ">>" does: every write holds whole
// lines, so that no line is torn however the writes interleave. Each run writes 100 lines of
// 619 bytes, which take two writes.
TEST(EncodeBatchWrites, ConcurrentAppendersTearNoLine) {
  constexpr int kRuns = 200;
  constexpr int kLines = 100;
  ScratchFolder folder;
  std::string list;
  for (int i = 0; i < kLines; ++i)
    list += std::string(200, static_cast<char>('a' + i % 26)) + "\n";
  const std::string passwords = folder.File("passwords", list);
  const std::string target = folder.File("appended", "");
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    const Fd out(open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_GE(out.get(), 0);
    ChildSetup setup;
    setup.stdoutFd = out.get();
    children.push_back(StartChild(kEncoder, {passwords}, setup));
  }
  for (const pid_t child : children)
    EXPECT_EQ(WaitChild(child), 0);
  const Fd appended(open(target.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string all = FileContents(appended.get());
  std::size_t lines = 0;
  std::size_t torn = 0;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string_view line(all.data() + start, end - start);
    const pwscramble::Result<pwscramble::Password> password = pwscramble::Decode(line);
    if (!pwscramble::IsEncoderForm(line) || !password ||
        password->view() != std::string(200, password->view()[0]))
      ++torn;
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, std::size_t{kRuns} * kLines);
  EXPECT_EQ(torn, 0u);
}

// As seq, base64 and yes do in a pipeline whose reader has gone.
TEST(EncodeBatchWrites, ClosedPipeEndsQuietly) {
  std::string input;
  for (int i = 0; i < 2000; ++i)
    input += "a password of some length\n";
  ExpectClosedPipeEndsQuietly(kEncoder, input);
}

// A line longer than any password is reported as soon as the program has read that much of it,
// not at its end, and is never held whole: one that never ends is reported all the same, and a
// long one is read in an address space smaller than itself, the next line encoded after it.
TEST(EncodeBatchLongLine, IsReportedAtOnceInLittleMemory) {
  const std::string report = "pwscramble-encode: stdin:1: password longer than 254 bytes\n";
  EXPECT_EQ(FirstReportOnEndlessLine(kEncoder), report);
  if (!AddressSpaceLimitFits()) GTEST_SKIP() << "a sanitizer needs the room";
  const Outcome outcome = RunWithLongLineInSmallMemory(kEncoder, "after\n");
  EXPECT_EQ(outcome.err, report);
  ExpectEncodedLines(outcome.out, {std::nullopt, "after"});
  EXPECT_EQ(outcome.status, 1);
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

class EncodeOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(EncodeOptions, AreReadAsTheGnuToolsReadThem) {
  ExpectOptionOutcome(kEncoder, GetParam(), "unread\n");
}

std::vector<OptionCase> EncodeOptionCases() {
  const std::string usage = "Usage: pwscramble-encode [OPTION]... [FILE]...\n";
  const std::string hint = UsageHint("pwscramble-encode");
  const std::string prefix = "pwscramble-encode: ";
  return {
      {"help", {"--help"}, usage, false, "", 0},
      {"abbreviated", {"--h"}, usage, false, "", 0},
      {"version_after_an_operand",
       {"-", "--version"},
       VersionText("pwscramble-encode", kVersion),
       true,
       "",
       0},
      {"unknown_short", {"-x", "--help"}, "", true, prefix + "invalid option -- 'x'\n" + hint, 2},
      {"unknown_long", {"--bogus"}, "", true, prefix + "unrecognized option '--bogus'\n" + hint, 2},
      {"value_for_a_flag",
       {"--prompt=yes"},
       "",
       true,
       prefix + "option '--prompt' doesn't allow an argument\n" + hint,
       2},
      {"prompt_with_a_file",
       {"--pro", "-"},
       "",
       true,
       prefix + "--prompt reads no FILE\n" + hint,
       2},
  };
}

INSTANTIATE_TEST_SUITE_P(CommandLines, EncodeOptions, ::testing::ValuesIn(EncodeOptionCases()),
                         [](const auto& param) { return std::string(param.param.name); });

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

// No line is read after a failed write, whichever line's write it was: the lines that fill the
// buffer all but a few bytes, then blank lines, each of which adds its empty output line, until
// one of them finds the buffer full and its write fails. The blank lines after it are never
// reported.
class EncodeWriteFailureOfLines : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(EncodeWriteFailureOfLines, EndsTheLinesAtTheFailedWrite) {
  std::string input;
  for (int i = 0; i < 760; ++i)
    input += "a password of some length\n";
  constexpr int kRefused = 3000;
  input.append(kRefused, '\n');
  pwscramble_e2e::ExpectLinesEndAtFailedWrite(kEncoder, "pwscramble-encode", GetParam(), input,
                                              kRefused);
}

INSTANTIATE_TEST_SUITE_P(Sinks, EncodeWriteFailure, ::testing::ValuesIn(WriteFailureCases()),
                         [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Sinks, EncodeWriteFailureOfLines,
                         ::testing::ValuesIn(pwscramble_e2e::LineWriteFailureCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Every line is decoded again before it is written: with a decoder that gets it wrong, no wrong
// line reaches standard output, and the status tells of an internal error. A line is checked
// once the next one is encoded; the lines after one that failed keep their places.
TEST(EncodeSelfCheck, ALineThatDoesNotDecodeBackIsNeverWritten) {
  const Outcome outcome = RunWithInput(kWrongDecoder, {}, "wrong\nx\nwrong\nalpha\n\nwrong\n");
  const std::string internal = "internal error: the encoded line does not decode back";
  EXPECT_EQ(outcome.err, Refused("stdin", 2, internal) + Refused("stdin", 4, internal) +
                             Refused("stdin", 5, kBlank));
  EXPECT_EQ(outcome.status, 3);
  // The lines that did decode back are right for the library's own decoder too.
  ExpectEncodedLines(outcome.out,
                     {"wrong", std::nullopt, "wrong", std::nullopt, std::nullopt, "wrong"});
}

}  // namespace
}  // namespace pwscramble_e2e
