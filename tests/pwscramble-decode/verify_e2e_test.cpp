// SPDX-License-Identifier: MIT
// pwscramble-decode --verify at a person's terminal: a pseudo-terminal whose slave is the
// program's controlling terminal. The password is typed there, never shown, and compared with
// the one a stored file holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "pwscramble/pwscramble.h"
#include "terminal.h"

namespace pwscramble_e2e {
namespace {

constexpr const char* kDecoder = PWSCRAMBLE_DECODE_E2E_PROGRAM;

std::string Encode(const std::string& password) {
  char text[PWSCRAMBLE_ENCODED_MAX];
  const int n = pwscramble_encode_seeded(password.data(), password.size(), 11, text, sizeof text);
  EXPECT_GT(n, 0);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

struct VerifyCase {
  const char* name;
  std::string typed;  // with its line end
  std::string out;
  std::string err;  // "FILE" stands for the stored file's path
  int status;
};

void PrintTo(const VerifyCase& c, std::ostream* os) {
  *os << c.name;
}

class Verify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, TellsWhetherTheTypedPasswordIsTheStoredOne) {
  const VerifyCase& c = GetParam();
  ScratchFolder folder;
  const std::string stored = folder.File("stored.txt", Encode("open sesame") + "\r\n");
  TerminalJob job(kDecoder, {"--verify", stored});
  const struct termios before = job.SettingsAtStart();
  ASSERT_TRUE(job.WaitFor("Password: "));
  EXPECT_EQ(job.Settings().c_lflag & ECHO, 0u) << "the password would show";
  job.Type(c.typed);
  EXPECT_EQ(EndOf(job), c.status);
  EXPECT_TRUE(SameSettings(job.Settings(), before));
  EXPECT_EQ(job.Screen(), "Password: \r\n");
  EXPECT_EQ(job.Output(), c.out);
  std::string err = c.err;
  if (const std::size_t at = err.find("FILE"); at != std::string::npos) err.replace(at, 4, stored);
  EXPECT_EQ(job.Errors(), err);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, Verify,
    ::testing::Values(VerifyCase{"same", "open sesame\n", "password matches\n", "", 0},
                      VerifyCase{"different", "open sesame!\n", "",
                                 "pwscramble-decode: FILE: password does not match\n", 1},
                      VerifyCase{"its_start_only", "open\n", "",
                                 "pwscramble-decode: FILE: password does not match\n", 1},
                      VerifyCase{"blank", "\n", "", "pwscramble-decode: blank password\n", 1}),
    [](const auto& param) { return std::string(param.param.name); });

// A signal that ends the process at the prompt, a fault's among them, ends it by the signal
// after the terminal's settings are put back, and leaves no core file with what was typed.
TEST(VerifyPrompt, AnEndingSignalRestoresTheTerminal) {
  ScratchFolder folder;
  const std::string stored = folder.File("stored.txt", Encode("open sesame") + "\n");
  for (const int signal : {SIGTERM, SIGSEGV, SIGBUS}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    TerminalJob job(kDecoder, {"--verify", stored});
    const struct termios before = job.SettingsAtStart();
    ASSERT_TRUE(job.WaitFor("Password: "));
    ASSERT_EQ(job.Settings().c_lflag & ECHO, 0u);
    ExpectSignalEndsPromptCleanly(job, signal, "open ses", before);
  }
}

// The stored file is read before anything is asked: one that stores no usable password is
// trouble, status 2, and no prompt comes.
TEST(VerifyStored, AFileWithoutOneUsablePasswordIsTrouble) {
  ScratchFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::string err;             // after "pwscramble-decode: " and the path
    const char* path = nullptr;  // a file of bytes in the folder when nullptr
  };
  const std::string longer =
      std::string(": ") + pwscramble_strerror(PWSCRAMBLE_ERROR_FILE_TOO_LARGE) + "\n";
  const Case cases[] = {
      {"empty", "", ": no encoded line\n"},
      {"two lines", Encode("one") + "\n" + Encode("two") + "\n", ":2: more than one line\n"},
      {"damaged", "123456\n", ":1: not an encoded password\n"},
      {"the empty password", Encode("") + "\n", ":1: blank password\n"},
      {"over the limit", Encode("one") + std::string(4096, '\n'), longer},
      // Read no further than the limit, so refused at once.
      {"a line that never ends", "", longer, "/dev/zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stored = c.path != nullptr ? c.path : folder.File("stored.txt", c.bytes);
    TerminalJob job(kDecoder, {"--verify=" + stored});
    EXPECT_EQ(EndOf(job), 2);
    EXPECT_EQ(job.Screen(), "");
    EXPECT_EQ(job.Output(), "");
    EXPECT_EQ(job.Errors(), "pwscramble-decode: " + stored + c.err);
  }
}

// Without a terminal (a session of its own, as under cron) there is nobody to ask, and the
// password never comes from standard input instead.
TEST(VerifyStored, NoTerminalIsTrouble) {
  ScratchFolder folder;
  const std::string stored = folder.File("stored.txt", Encode("open sesame") + "\n");
  const Fd in = ScratchFileWith("open sesame\n");
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdoutFd = out.write.get();
  setup.stderrFd = err.write.get();
  setup.stdinFd = in.get();
  setup.newSession = true;
  const pid_t pid = StartChild(kDecoder, {"--verify", stored}, setup);
  out.write.Reset();
  err.write.Reset();
  EXPECT_EQ(ReadAll(out.read.get()), "");
  EXPECT_EQ(ReadAll(err.read.get()), "pwscramble-decode: no terminal to ask for the password on\n");
  EXPECT_EQ(WaitChild(pid), 2);
}

}  // namespace
}  // namespace pwscramble_e2e
