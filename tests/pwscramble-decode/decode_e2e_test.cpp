// SPDX-License-Identifier: MIT
// pwscramble-decode as a user runs it: standard input from a file, files named as arguments,
// standard output to a file, /dev/null, /dev/full, a pipe nobody reads or a closed handle. Each
// case checks the exact bytes of standard output and standard error and the exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "line_programs.h"
#include "process.h"
#include "pwscramble/pwscramble.h"

namespace {

using pwscramble_e2e::AllBytesButLineFeed;
using pwscramble_e2e::ExpectOptionOutcome;
using pwscramble_e2e::ExpectWriteErrorReported;
using pwscramble_e2e::OptionCase;
using pwscramble_e2e::Outcome;
using pwscramble_e2e::ScratchFolder;
using pwscramble_e2e::Sink;
using pwscramble_e2e::Unsealed;
using pwscramble_e2e::UsageHint;
using pwscramble_e2e::VersionText;
using pwscramble_e2e::WriteFailureCase;
using pwscramble_e2e::WriteFailureCases;

constexpr const char* kDecoder = PWSCRAMBLE_DECODE_E2E_PROGRAM;
constexpr const char* kVersion = PWSCRAMBLE_DECODE_E2E_VERSION;

// Runs the decoder with args, input on standard input and standard output to sink.
Outcome RunDecoder(const std::vector<std::string>& args, std::string_view input,
                   Sink sink = Sink::kFile, const char* folder = nullptr) {
  return pwscramble_e2e::RunWithInput(kDecoder, args, input, sink, folder);
}

std::string Encode(std::string_view password, std::uint32_t ms = 7) {
  char text[PWSCRAMBLE_ENCODED_MAX];
  const int n = pwscramble_encode_seeded(password.data(), password.size(), ms, text, sizeof text);
  EXPECT_GT(n, 0);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Rejected(std::string_view name, int line,
                     std::string_view message = "not an encoded password") {
  return "pwscramble-decode: " + std::string(name) + ":" + std::to_string(line) + ": " +
         std::string(message) + "\n";
}

std::string NoLine(std::string_view name) {
  return "pwscramble-decode: " + std::string(name) + ": no encoded line\n";
}

constexpr std::string_view kMark = "\xEF\xBB\xBF";
const char* const kBlankBefore = pwscramble_strerror(PWSCRAMBLE_ERROR_BLANK_BEFORE);
const char* const kBlankInLine = pwscramble_strerror(PWSCRAMBLE_ERROR_BLANK_IN_LINE);

// A text of 258 triples, the longest the decoder reads, that decodes to a non-empty password:
// both salts 0, the length 5, and each of the other 255 body triples 123.
std::string LongestText() {
  std::string text = "300305";
  for (int i = 0; i < 255; ++i)
    text += "123";
  text += "300";
  return text;
}

std::string LibraryDecode(std::string_view text) {
  unsigned char out[PWSCRAMBLE_DECODED_MAX];
  const int n = pwscramble_decode(text.data(), text.size(), out, sizeof out);
  EXPECT_GT(n, 0);
  return std::string(reinterpret_cast<char*>(out), n > 0 ? static_cast<std::size_t>(n) : 0);
}

struct LinesCase {
  const char* name;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(DecodeLines, WritesPasswordsAndReportsOtherLines) {
  const LinesCase& c = GetParam();
  const Outcome outcome = RunDecoder({}, c.input);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
}

std::vector<LinesCase> LinesCases() {
  const std::string a = Encode("alpha", 1);
  const std::string b = Encode("bravo", 2);
  const std::string c = Encode("charlie", 3);
  std::string damaged = b;
  damaged[7] = 'x';  // the second character of a body triple: no triple reads like that
  const std::string longest = LongestText();
  const std::string tooLong = longest + "123";
  const std::string all = AllBytesButLineFeed();
  const std::string withZero("a\0b", 3);
  // The longest text with a blank for a mask digit 3, which the decoder reads as it reads the
  // text itself: near its start, blocks of 64 bytes before its end, and in its last block.
  std::string blankNearStart = longest;
  blankNearStart[3] = ' ';
  std::string blankNearEnd = longest;
  blankNearEnd[longest.size() - 3] = ' ';
  return {
      {"one_line", a + "\n", "alpha\n", "", 0},
      {"crlf_endings", a + "\r\n" + b + "\r\n", "alpha\nbravo\n", "", 0},
      {"last_line_without_lf", a + "\n" + b, "alpha\nbravo\n", "", 0},
      // An input without a single line stores no password: no silent empty one.
      {"empty_input", "", "", NoLine("stdin"), 1},
      {"mark_alone", std::string(kMark), "", NoLine("stdin"), 1},
      {"byte_order_mark", std::string(kMark) + a + "\r\n" + b + "\n", "alpha\nbravo\n", "", 0},
      {"mark_before_the_longest_text", std::string(kMark) + longest + "\n",
       LibraryDecode(longest) + "\n", "", 0},
      {"mark_on_a_later_line", a + "\n" + std::string(kMark) + b + "\n", "alpha\n\n",
       Rejected("stdin", 2), 1},
      // Its password would take two output lines, and the next input line's would be a third.
      {"line_feed_in_password", Encode("two\nlines") + "\n" + b + "\n", "\nbravo\n",
       Rejected("stdin", 1, "password holds a line feed"), 1},
      // Blank lines at the end, which editors leave, are no lines; one before a line is refused.
      {"blank_lines", a + "\n\n" + b + "\n\r\n \t\n", "alpha\n\nbravo\n",
       Rejected("stdin", 2, kBlankBefore), 1},
      {"blank_lines_before_the_first", "\n \n" + a + "\n", "\n\nalpha\n",
       Rejected("stdin", 1, kBlankBefore) + Rejected("stdin", 2, kBlankBefore), 1},
      {"blank_lines_alone", std::string(kMark) + "\n\r\n \n", "", NoLine("stdin"), 1},
      {"a_comment_line", "# the database\n" + a + "\n", "\nalpha\n",
       Rejected("stdin", 1, pwscramble_strerror(PWSCRAMBLE_ERROR_COMMENT_LINE)), 1},
      // Within a line the decoder would read a blank as a separator; one rule refuses it.
      {"a_tab_after_the_text", a + "\t\n" + b + "\n", "\nbravo\n",
       Rejected("stdin", 1, kBlankInLine), 1},
      {"the_self_test_line", a + "\r\ntesting:  okay.\r\n", "alpha\n\n",
       Rejected("stdin", 2, pwscramble_strerror(PWSCRAMBLE_ERROR_SELF_TEST_LINE)), 1},
      {"damaged_line", a + "\n" + damaged + "\n" + c + "\n", "alpha\n\ncharlie\n",
       Rejected("stdin", 2), 1},
      {"empty_password", Encode("") + "\n" + a + "\n", "\nalpha\n", Rejected("stdin", 1), 1},
      {"a_blank_before_the_text", " " + a + "\n", "\n", Rejected("stdin", 1, kBlankInLine), 1},
      {"a_blank_in_a_text_that_decodes",
       blankNearStart + "\n" + a + "\n" + blankNearEnd + "\n" + blankNearStart + "\r\n",
       "\nalpha\n\n\n",
       Rejected("stdin", 1, kBlankInLine) + Rejected("stdin", 3, kBlankInLine) +
           Rejected("stdin", 4, kBlankInLine),
       1},
      {"zero_byte_in_line", a + std::string("\0", 1) + "12\n" + b + "\n", "\nbravo\n",
       Rejected("stdin", 1), 1},
      {"two_line_ends", a + "\r\r\n", "\n", Rejected("stdin", 1), 1},
      {"longest_text", longest + "\n" + longest + "\r\n" + longest,
       LibraryDecode(longest) + "\n" + LibraryDecode(longest) + "\n" + LibraryDecode(longest) +
           "\n",
       "", 0},
      {"line_over_774_digits", tooLong + "\n" + a + "\n" + tooLong + "\r\n" + tooLong,
       "\nalpha\n\n\n", Rejected("stdin", 1) + Rejected("stdin", 3) + Rejected("stdin", 4), 1},
      // What is kept of the line would decode once its CR is dropped; the bytes after it
      // must still count.
      {"line_longer_than_what_is_kept", longest + "\r123\n" + longest + "\r\r\n" + a, "\n\nalpha\n",
       Rejected("stdin", 1) + Rejected("stdin", 2), 1},
      {"huge_line", std::string(100000, '1') + "\n" + a + "\n", "\nalpha\n", Rejected("stdin", 1),
       1},
      {"every_byte_but_lf", Encode(all) + "\n", all + "\n", "", 0},
      // A body triple more than the length says, before the tail salt, is not read.
      {"surplus_body_triple", a.substr(0, a.size() - 3) + "123" + a.substr(a.size() - 3) + "\n",
       "alpha\n", "", 0},
      {"zero_byte_in_password", Encode(withZero) + "\n", withZero + "\n", "", 0},
  };
}

INSTANTIATE_TEST_SUITE_P(Inputs, DecodeLines, ::testing::ValuesIn(LinesCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Many lines of the longest password: lines cross the boundaries of every read and the output
// fills its buffer many times over.
TEST(DecodeStream, ManyLongLines) {
  std::string input, expected;
  for (std::uint32_t i = 0; i < 300; ++i) {
    std::string password(254, static_cast<char>('A' + i % 26));
    password[i % 254] = '#';
    input += Encode(password, i) + (i % 2 == 0 ? "\n" : "\r\n");
    expected += password + "\n";
  }
  const Outcome outcome = RunDecoder({}, input);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out == expected)
      << "output of " << outcome.out.size() << " bytes, " << expected.size() << " expected";
}

// A line longer than any encoded line is reported as soon as the program has read that much of
// it, not at its end, and is never held whole: one that never ends is reported all the same, and
// a long one is read in an address space smaller than itself, the next line decoded after it.
TEST(DecodeStream, ALineLongerThanAnyEncodedLineIsReportedAtOnceInLittleMemory) {
  EXPECT_EQ(pwscramble_e2e::FirstReportOnEndlessLine(kDecoder), Rejected("stdin", 1));
  if (!pwscramble_e2e::AddressSpaceLimitFits()) GTEST_SKIP() << "a sanitizer needs the room";
  const Outcome outcome =
      pwscramble_e2e::RunWithLongLineInSmallMemory(kDecoder, Encode("after") + "\n");
  EXPECT_EQ(outcome.err, Rejected("stdin", 1));
  EXPECT_EQ(outcome.out, "\nafter\n");
  EXPECT_EQ(outcome.status, 1);
}

// Output to a character device that is no terminal, /dev/null, goes out in buffers of 64 KiB as
// to a file or a pipe, since nobody waits there for each line, and every write ends with a line.
TEST(DecodeStream, WritesHoldWholeLines) {
  std::string input;
  for (std::uint32_t i = 0; i < 300; ++i)
    input += Encode(std::string(254, static_cast<char>('a' + i % 26)), i) + "\n";
  const auto sizes = pwscramble_e2e::StandardOutputWrites(kDecoder, {}, input);
  if (!sizes) GTEST_SKIP() << "strace cannot trace here";
  // 257 lines of 255 bytes fit 64 KiB; the 258th would be cut.
  EXPECT_EQ(*sizes, (std::vector<std::size_t>{257 * 255, 43 * 255}));
}

class DecodeFiles : public ::testing::Test {
 protected:
  std::string File(const std::string& name, std::string_view bytes) {
    return folder_.File(name, bytes);
  }
  ScratchFolder folder_;
  const std::string& dir_ = folder_.path();
};

TEST_F(DecodeFiles, ReadsFilesAndStandardInputInOrder) {
  const std::string one = File("one", Encode("first") + "\n" + "123\n");
  // Built by append: GCC 12 at -O3 warns falsely (-Wrestrict) on "\n" + a string.
  const std::string two = File("two", std::string("\n").append(Encode("third")));
  const Outcome outcome = RunDecoder({one, "-", two}, Encode("second") + "\n");
  EXPECT_EQ(outcome.out, "first\n\nsecond\n\nthird\n");
  // Line numbers count within each input.
  EXPECT_EQ(outcome.err, Rejected(one, 2) + Rejected(two, 1, kBlankBefore));
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(DecodeFiles, AnEmptyFileIsReportedAmongOthers) {
  const std::string empty = File("empty", "");
  const std::string one = File("one", Encode("first") + "\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{empty, one}, std::vector<std::string>{"--check", empty, one}}) {
    const Outcome outcome = RunDecoder(args, "");
    EXPECT_EQ(outcome.out, args[0] == "--check" ? one + ":1: sealed\n" : "first\n");
    EXPECT_EQ(outcome.err, NoLine(empty));
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(DecodeFiles, UnreadableFilesAreReportedAndSkipped) {
  const std::string good = File("good", Encode("kept") + "\n");
  const std::string missing = dir_ + "/missing";
  const std::string encoded = Encode("never an argument");
  const Outcome outcome = RunDecoder({missing, good, dir_, encoded}, "");
  EXPECT_EQ(outcome.out, "kept\n");
  // The encoded text given as an argument names no file: the message says where lines come
  // from, and does not repeat the digits.
  EXPECT_EQ(outcome.err, "pwscramble-decode: " + missing + ": " + std::strerror(ENOENT) + "\n" +
                             "pwscramble-decode: " + dir_ + ": " + std::strerror(EISDIR) + "\n" +
                             "pwscramble-decode: an argument of digits names no file: encoded "
                             "lines are read from files or standard input, never from the "
                             "command line\n");
  EXPECT_EQ(outcome.status, 2);
}

// After "--" a name that starts with "-" is a file, while "-" alone is still standard input.
TEST_F(DecodeFiles, DoubleDashEndsOptions) {
  File("--version", Encode("dashes") + "\n");
  const Outcome outcome =
      RunDecoder({"--", "--version", "-"}, Encode("stdin too") + "\n", Sink::kFile, dir_.c_str());
  EXPECT_EQ(outcome.out, "dashes\nstdin too\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

struct CheckCase {
  const char* name;
  std::string input;
  std::string out;  // "N" for "stdin:N: sealed", "N-" for "stdin:N: not sealed", one a line
  std::string err;
  int status;
  std::vector<std::string> args = {"--check"};
};

// The report of --check on standard output: "1 2- 3" gives lines 1 and 3 sealed, 2 not.
std::string SealReport(std::string_view lines) {
  std::string out;
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t end = lines.find(' ', at);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view number = lines.substr(at, end - at);
    const bool sealed = number.back() != '-';
    if (!sealed) number.remove_suffix(1);
    out += "stdin:" + std::string(number) + (sealed ? ": sealed\n" : ": not sealed\n");
    at = end + 1;
  }
  return out;
}

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeCheck : public ::testing::TestWithParam<CheckCase> {};

// --check writes no password, whatever the lines hold: it tells of each line in the encoder's
// form whether it is sealed, and reports each line that is not exactly what the encoder writes,
// even one that would decode. With --sealed a line that is not sealed is refused too.
TEST_P(DecodeCheck, ReportsLinesNotInTheEncodersForm) {
  const CheckCase& c = GetParam();
  const Outcome outcome = RunDecoder(c.args, c.input);
  EXPECT_EQ(outcome.out, SealReport(c.out));
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
}

std::string NotInForm(int line) {
  return "pwscramble-decode: stdin:" + std::to_string(line) + ": not in the encoder's form\n";
}

std::vector<CheckCase> CheckCases() {
  const std::string a = Encode("alpha", 1);
  const std::string all = Encode(AllBytesButLineFeed(), 2);
  const std::string unsealed = Unsealed(a);
  std::string damaged = a;
  damaged[7] = 'x';
  // A body triple more than the length says, before the tail salt: it still decodes to "alpha".
  const std::string surplus = a.substr(0, a.size() - 3) + "123" + a.substr(a.size() - 3);
  const std::string longest = LongestText();
  const std::string notSealed =
      std::string(": ") + pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_SEALED) + "\n";
  return {
      {"exact_lines", a + "\n" + all + "\r\n" + a, "1 2 3", "", 0},
      {"empty_input", "", "", NoLine("stdin"), 1},
      {"byte_order_mark", std::string(kMark) + a + "\n", "1", "", 0},
      {"blank_lines_at_the_end", a + "\n\n \r\n", "1", "", 0},
      {"line_feed_in_password", a + "\n" + Encode("two\nlines", 4) + "\n", "1",
       "pwscramble-decode: stdin:2: password holds a line feed\n", 1},
      {"blank_and_damaged", a + "\n\n" + damaged + "\n" + " " + a + "\n", "1",
       NotInForm(2) + NotInForm(3) + NotInForm(4), 1},
      {"decodable_but_not_exact", surplus + "\n" + longest + "\n" + a + "\r\r\n", "",
       NotInForm(1) + NotInForm(2) + NotInForm(3), 1},
      {"huge_line", std::string(100000, '1') + "\n" + a + "\n", "2", NotInForm(1), 1},
      {"empty_password", a + "\n" + Encode("", 3) + "\n", "1",
       "pwscramble-decode: stdin:2: blank password\n", 1},
      // Not sealed passes --check, and is refused with --sealed.
      {"not_sealed", a + "\n" + unsealed + "\n", "1 2-", "", 0},
      {"not_sealed_refused",
       a + "\n" + unsealed + "\n",
       "1 2-",
       "pwscramble-decode: stdin:2" + notSealed,
       1,
       {"--check", "--sealed"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Inputs, DecodeCheck, ::testing::ValuesIn(CheckCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DecodeFiles, CheckNamesEachFileAndWritesNothing) {
  const std::string one = File("one", Encode("first") + "\n" + "123\n");
  const std::string missing = dir_ + "/missing";
  const Outcome outcome =
      RunDecoder({one, "--check", "-", missing}, Encode("second") + "\n\n" + Encode("third"));
  EXPECT_EQ(outcome.out, one + ":1: sealed\nstdin:1: sealed\nstdin:3: sealed\n");
  EXPECT_EQ(outcome.err, "pwscramble-decode: " + one + ":2: not in the encoder's form\n" +
                             "pwscramble-decode: stdin:2: not in the encoder's form\n" +
                             "pwscramble-decode: " + missing + ": " + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(outcome.status, 2);
}

class DecodeOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DecodeOptions, AreReadAsTheGnuToolsReadThem) {
  ExpectOptionOutcome(kDecoder, GetParam(), Encode("unread") + "\n");
}

std::vector<OptionCase> DecodeOptionCases() {
  const std::string version = VersionText("pwscramble-decode", kVersion);
  const std::string hint = UsageHint("pwscramble-decode");
  const std::string prefix = "pwscramble-decode: ";
  return {
      {"help", {"--help"}, "Usage: pwscramble-decode [OPTION]... [FILE]...\n", false, "", 0},
      {"abbreviated", {"--hel"}, "Usage: pwscramble-decode [OPTION]... [FILE]...\n", false, "", 0},
      {"version_after_an_operand", {"-", "--vers"}, version, true, "", 0},
      {"check_abbreviated", {"--ch"}, "stdin:1: sealed\n", true, "", 0},
      {"ambiguous",
       {"--ver"},
       "",
       true,
       prefix + "option '--ver' is ambiguous; possibilities: '--verify' '--version'\n" + hint,
       2},
      {"unknown_long",
       {"--bogus", "--help"},
       "",
       true,
       prefix + "unrecognized option '--bogus'\n" + hint,
       2},
      {"unknown_short", {"-x"}, "", true, prefix + "invalid option -- 'x'\n" + hint, 2},
      {"value_for_a_flag",
       {"--help=all"},
       "",
       true,
       prefix + "option '--help' doesn't allow an argument\n" + hint,
       2},
      {"missing_argument",
       {"--verify"},
       "",
       true,
       prefix + "option '--verify' requires an argument\n" + hint,
       2},
      {"verify_with_a_file",
       {"--verify=stored.txt", "other.txt"},
       "",
       true,
       prefix + "--verify reads no other FILE and takes no --check\n" + hint,
       2},
      {"verify_with_check",
       {"--check", "--verify", "stored.txt"},
       "",
       true,
       prefix + "--verify reads no other FILE and takes no --check\n" + hint,
       2},
  };
}

INSTANTIATE_TEST_SUITE_P(CommandLines, DecodeOptions, ::testing::ValuesIn(DecodeOptionCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// As seq, base64 and yes do in a pipeline whose reader has gone.
TEST(DecodeStream, ClosedPipeEndsQuietly) {
  std::string input;
  for (std::uint32_t i = 0; i < 2000; ++i)
    input += Encode("a password of some length", i) + "\n";
  pwscramble_e2e::ExpectClosedPipeEndsQuietly(kDecoder, input);
}

class DecodeWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

// A failed write is reported once, whether it happens when the buffer fills or at the end.
TEST_P(DecodeWriteFailure, IsReportedWithStatusTwo) {
  for (int lines : {1, 200}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    std::string input;
    for (int i = 0; i < lines; ++i)
      input += Encode("a password of some length", static_cast<std::uint32_t>(i)) + "\n";
    ExpectWriteErrorReported(kDecoder, "pwscramble-decode", GetParam(), input);
  }
}

// No line is read after a failed write, whichever line's write it was: the lines that fill the
// buffer all but a few bytes, then refused lines, each of which adds its empty output line, until
// one of them finds the buffer full and its write fails. The refused lines after it are never
// reported.
class DecodeWriteFailureOfLines : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(DecodeWriteFailureOfLines, EndsTheLinesAtTheFailedWrite) {
  const std::string line = Encode("a password of some length") + "\n";
  std::string input;
  for (int i = 0; i < 2500; ++i)
    input += line;
  constexpr int kRefused = 3000;
  for (int i = 0; i < kRefused; ++i)
    input += "not an encoded line\n";
  pwscramble_e2e::ExpectLinesEndAtFailedWrite(kDecoder, "pwscramble-decode", GetParam(), input,
                                              kRefused);
}

INSTANTIATE_TEST_SUITE_P(Sinks, DecodeWriteFailure, ::testing::ValuesIn(WriteFailureCases()),
                         [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Sinks, DecodeWriteFailureOfLines,
                         ::testing::ValuesIn(pwscramble_e2e::LineWriteFailureCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
