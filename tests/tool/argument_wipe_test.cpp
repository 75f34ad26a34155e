// SPDX-License-Identifier: MIT
// Once the tool has copied the password, process listings no longer show it.
#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace pwscramble_e2e {
namespace {

std::string CommandLineOf(pid_t pid) {
  const Fd file(open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
  return file.get() < 0 ? std::string() : ReadAll(file.get());
}

// Fills the pipe to capacity, so that the next write to it blocks until the other end reads.
std::size_t FillPipe(const Pipe& pipe) {
  fcntl(pipe.write.get(), F_SETPIPE_SZ, 4096);
  const int flags = fcntl(pipe.write.get(), F_GETFL);
  fcntl(pipe.write.get(), F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, '-');
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = write(pipe.write.get(), chunk.data(), chunk.size());
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // The child shares this end's flags: its writes must block, not fail.
  fcntl(pipe.write.get(), F_SETFL, flags);
  return filled;
}

bool StillRunning(pid_t pid) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

struct WipeCase {
  std::vector<std::string> args;
  std::string password;
  std::string shownArgs;  // the arguments as listings show them afterwards, zero-separated
};

TEST(ArgumentWipe, PasswordIsGoneFromTheCommandLine) {
  const std::string password = RandomPassword(200, 7);
  const std::vector<WipeCase> cases = {
      {{"  " + password + "\t", "second"},
       password,
       "  " + std::string(200, 'x') + "\t" + '\0' + "second" + '\0'},
      // Only the password's own bytes are overwritten, not the argument that holds it.
      {{"pw\tother"}, "pw", std::string("xx\tother") + '\0'},
  };
  for (const WipeCase& c : cases) {
    SCOPED_TRACE(Escaped(c.args[0]));
    Pipe out = MakePipe();
    const std::size_t filled = FillPipe(out);
    ASSERT_GT(filled, 0u);
    Pipe err = MakePipe();
    const pid_t pid = StartChild(kTool, c.args, {out.write.get(), err.write.get(), std::nullopt});
    ASSERT_GT(pid, 0);
    out.write.Reset();
    err.write.Reset();

    // The tool cannot get past its first write while the pipe is full, so what the listing
    // shows then is what it shows for the rest of the run.
    const std::string expected = std::string(kTool) + '\0' + c.shownArgs;
    std::string shown;
    const struct timespec pause = {0, 1000000};
    for (int tries = 0; tries < 10000 && shown != expected; ++tries) {
      shown = CommandLineOf(pid);
      if (shown != expected) nanosleep(&pause, nullptr);
    }
    EXPECT_EQ(Escaped(shown), Escaped(expected));
    // The program path may hold the same bytes; only the arguments count.
    EXPECT_EQ(shown.substr(std::string_view(kTool).size()).find(c.password), std::string::npos);
    EXPECT_TRUE(StillRunning(pid));

    const std::string all = ReadAll(out.read.get());
    const std::string stderrText = ReadAll(err.read.get());
    EXPECT_EQ(WaitChild(pid), 0);
    EXPECT_EQ(stderrText, "");
    ASSERT_GE(all.size(), filled);
    const ToolLines lines = SplitFirstLine(all.substr(filled));
    EXPECT_EQ(Escaped(Decode(lines.encoded)), Escaped(c.password));
    EXPECT_EQ(lines.rest, kOkayLine);
  }
}

}  // namespace
}  // namespace pwscramble_e2e
