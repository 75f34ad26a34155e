// SPDX-License-Identifier: MIT
// pwscramble-encode at a person's terminal: a pseudo-terminal whose slave is the program's
// controlling terminal, the program a foreground job under a stand-in shell. The tests type on
// the terminal, read what it shows and its settings, send the signals a person or a shell sends,
// and check that echo is off exactly while a prompt waits and that the terminal's settings are
// as before on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encode_e2e.h"
#include "terminal.h"

namespace pwscramble_e2e {
namespace {

constexpr std::string_view kFirst = "Password: ";
constexpr std::string_view kSecond = "Retype password: ";

bool EchoOff(const TerminalJob& job) {
  return (job.Settings().c_lflag & ECHO) == 0;
}

struct TypedCase {
  const char* name;
  std::vector<std::string> args;
  bool stdinIsAFile;  // else standard input is the terminal too
  std::string first;
  std::string second;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.name;
}

class PromptTyped : public ::testing::TestWithParam<TypedCase> {};

// The password typed twice is encoded; nothing of it shows on the terminal; echo is off while
// each prompt waits and back on when the program ends.
TEST_P(PromptTyped, TheSamePasswordTwiceIsEncoded) {
  const TypedCase& c = GetParam();
  const Fd file = ScratchFileWith("never read\n");
  TerminalJob job(kEncoder, c.args, c.stdinIsAFile ? file.get() : -1);
  const struct termios& before = job.SettingsAtStart();
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  ASSERT_TRUE(job.WaitFor(kFirst));
  EXPECT_TRUE(EchoOff(job));
  job.Type(c.first + "\n");
  ASSERT_TRUE(job.WaitFor(kSecond));
  EXPECT_TRUE(EchoOff(job));
  job.Type(c.second + "\n");
  EXPECT_EQ(EndOf(job), 0);
  EXPECT_TRUE(SameSettings(job.Settings(), before));
  EXPECT_EQ(job.Screen(), "Password: \r\nRetype password: \r\n");
  EXPECT_EQ(job.Errors(), "");
  ExpectEncodedLines(job.Output(), {c.first});
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, PromptTyped,
    ::testing::Values(
        TypedCase{"standard_input_the_terminal", {}, false, "pass word", "pass word"},
        TypedCase{"prompt_option", {"--prompt"}, true, "a\tb c", "a\tb c"},
        TypedCase{"longest", {"--prompt"}, false, std::string(254, 'L'), std::string(254, 'L')}),
    [](const auto& param) { return std::string(param.param.name); });

struct RefusedCase {
  const char* name;
  std::string first;
  std::optional<std::string> second;  // nullopt: no second prompt comes
  std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class PromptRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PromptRefused, NothingIsWrittenAndTheStatusIsOne) {
  const RefusedCase& c = GetParam();
  TerminalJob job(kEncoder, {});
  const struct termios& before = job.SettingsAtStart();
  ASSERT_TRUE(job.WaitFor(kFirst));
  job.Type(c.first);
  if (c.second) {
    ASSERT_TRUE(job.WaitFor(kSecond));
    job.Type(*c.second);
  }
  EXPECT_EQ(EndOf(job), 1);
  EXPECT_TRUE(SameSettings(job.Settings(), before));
  EXPECT_EQ(job.Errors(), c.err);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.Screen(), c.second ? "Password: \r\nRetype password: \r\n" : "Password: \r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PromptRefused,
    ::testing::Values(
        RefusedCase{"mismatch", "alpha\n", "alphA\n",
                    "pwscramble-encode: passwords do not match\n"},
        RefusedCase{"end_of_input_at_the_second", "alpha\n", "\x04",
                    "pwscramble-encode: passwords do not match\n"},
        RefusedCase{"empty", "\n", std::nullopt, "pwscramble-encode: blank password\n"},
        // Control-D: the end of input at the prompt counts as an empty password.
        RefusedCase{"end_of_input", "\x04", std::nullopt, "pwscramble-encode: blank password\n"},
        RefusedCase{"too_long", std::string(255, 'y') + "\n", std::nullopt,
                    "pwscramble-encode: password longer than 254 bytes\n"}),
    [](const auto& param) { return std::string(param.param.name); });

class PromptEndingSignal : public ::testing::TestWithParam<int> {};

// A signal that ends the process ends it by the signal, after the terminal's settings are put
// back, and leaves no core file with what was typed. SIGSEGV and SIGBUS stand for a fault at the
// prompt, which the program handles as it would a fault of its own.
TEST_P(PromptEndingSignal, EndsTheProcessWithTheTerminalRestored) {
  const int signal = GetParam();
  TerminalJob job(kEncoder, {});
  const struct termios& before = job.SettingsAtStart();
  ASSERT_TRUE(job.WaitFor(kFirst));
  ASSERT_TRUE(EchoOff(job));
  ExpectSignalEndsPromptCleanly(job, signal, "half a passw", before);
}

INSTANTIATE_TEST_SUITE_P(Signals, PromptEndingSignal,
                         ::testing::Values(SIGALRM, SIGHUP, SIGINT, SIGPIPE, SIGQUIT, SIGTERM,
                                           SIGSEGV, SIGBUS),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

// SIGKILL cannot be caught: the terminal keeps echo off, which is what the checks above would
// see of a signal that the program failed to handle.
TEST(PromptKilled, SigkillLeavesEchoOff) {
  TerminalJob job(kEncoder, {});
  ASSERT_TRUE(job.WaitFor(kFirst));
  kill(job.pid(), SIGKILL);
  EXPECT_EQ(EndOf(job), 1000 + SIGKILL);
  EXPECT_TRUE(EchoOff(job));
}

struct StopCase {
  int signal;
  bool atSecondPrompt;
};

class PromptStopSignal : public ::testing::TestWithParam<StopCase> {};

// A job-control signal stops the process with the terminal restored; SIGCONT brings back the
// prompt it was at, echo off again, and the answers given before the stop still count.
TEST_P(PromptStopSignal, StopsWithTheTerminalRestoredAndContinuesAtThePrompt) {
  const StopCase& c = GetParam();
  TerminalJob job(kEncoder, {});
  const struct termios& before = job.SettingsAtStart();
  ASSERT_TRUE(job.WaitFor(kFirst));
  const std::string_view prompt = c.atSecondPrompt ? kSecond : kFirst;
  if (c.atSecondPrompt) {
    job.Type("stop and go\n");
    ASSERT_TRUE(job.WaitFor(kSecond));
  }
  ASSERT_TRUE(EchoOff(job));
  ASSERT_TRUE(job.WaitUntilAsleep());
  kill(job.pid(), c.signal);
  const std::optional<int> stopped = job.NextChange();
  ASSERT_TRUE(stopped && WIFSTOPPED(*stopped)) << (stopped ? *stopped : -1);
  EXPECT_EQ(WSTOPSIG(*stopped), c.signal);
  EXPECT_TRUE(SameSettings(job.Settings(), before)) << "echo stays off while stopped";

  kill(job.pid(), SIGCONT);
  const std::optional<int> continued = job.NextChange();
  ASSERT_TRUE(continued && WIFCONTINUED(*continued)) << (continued ? *continued : -1);
  ASSERT_TRUE(job.WaitFor(prompt));
  EXPECT_TRUE(EchoOff(job));
  if (!c.atSecondPrompt) {
    job.Type("stop and go\n");
    ASSERT_TRUE(job.WaitFor(kSecond));
  }
  job.Type("stop and go\n");
  EXPECT_EQ(EndOf(job), 0);
  EXPECT_TRUE(SameSettings(job.Settings(), before));
  EXPECT_EQ(job.Errors(), "");
  ExpectEncodedLines(job.Output(), {"stop and go"});
}

INSTANTIATE_TEST_SUITE_P(Signals, PromptStopSignal,
                         ::testing::Values(StopCase{SIGTSTP, false}, StopCase{SIGTTIN, false},
                                           StopCase{SIGTTOU, false}, StopCase{SIGTSTP, true}),
                         [](const auto& param) {
                           return std::string(sigabbrev_np(param.param.signal)) +
                                  (param.param.atSecondPrompt ? "_second" : "_first");
                         });

// Files named with standard input a terminal: the batch reads them and asks nothing.
TEST(PromptNotAsked, FilesAreReadEvenFromATerminal) {
  ScratchFolder folder;
  const std::string file = folder.File("passwords", "alpha\nbravo\n");
  TerminalJob job(kEncoder, {file});
  EXPECT_EQ(EndOf(job), 0);
  EXPECT_EQ(job.Screen(), "");
  EXPECT_EQ(job.Errors(), "");
  ExpectEncodedLines(job.Output(), {"alpha", "bravo"});
}

// The typed password is checked like any other: a line that does not decode back is an internal
// error, and nothing is written.
TEST(PromptSelfCheck, ALineThatDoesNotDecodeBackIsNeverWritten) {
  TerminalJob job(kWrongDecoder, {});
  ASSERT_TRUE(job.WaitFor(kFirst));
  job.Type("alpha\n");
  ASSERT_TRUE(job.WaitFor(kSecond));
  job.Type("alpha\n");
  EXPECT_EQ(EndOf(job), 3);
  EXPECT_EQ(job.Errors(),
            "pwscramble-encode: internal error: the encoded line does not decode back\n");
  EXPECT_EQ(job.Output(), "");
}

}  // namespace
}  // namespace pwscramble_e2e
