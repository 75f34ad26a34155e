// SPDX-License-Identifier: MIT
// pwscramble-exec as a user runs it: stored files in the working folder, a probe as COMMAND that
// reports what it received (its arguments, environment variables, descriptors and state). Each
// case checks the exact bytes of standard output and standard error and the exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "line_programs.h"
#include "process.h"
#include "pwscramble/pwscramble.h"

namespace pwscramble_e2e {
namespace {

// Starts the real pwscramble-exec as a child process and compares what comes back with text built
// here. A global environment writes the stored files once, before the first test runs, and each
// run has that folder as its working folder, so an option can name a file simply as a. The table
// from ExecCases feeds one parameterized test, which joins ProbeHeader and the case's own lines
// into the expected output. The tests after it cover finding COMMAND, the process state COMMAND
// inherits, and help and version. Most runs go through RunExec; the inheritance test calls
// StartChild itself.
constexpr const char* kExec = PWSCRAMBLE_EXEC_E2E_PROGRAM;
constexpr const char* kProbe = PWSCRAMBLE_EXEC_E2E_PROBE;
constexpr const char* kVersion = PWSCRAMBLE_EXEC_E2E_VERSION;

// A failed encoding is recorded as a test failure and gives an empty string, so a negative n is
// never turned into a huge size. EXPECT_GT serves here because the ASSERT forms need a function
// that returns void.
std::string Encode(std::string_view password, std::uint32_t seed = 5) {
  char text[PWSCRAMBLE_ENCODED_MAX];
  const int n = pwscramble_encode_seeded(password.data(), password.size(), seed, text, sizeof text);
  EXPECT_GT(n, 0);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The first two lines the probe prints: its arguments and its /proc/self/cmdline.
std::string ProbeHeader(const std::vector<std::string>& probeArgs) {
  std::string args = "args";
  // The kernel ends every argument in cmdline with a zero byte, the last one included. For the
  // arguments --fd and 3 the string is the probe's path, \0, --fd, \0, 3, \0, and Escaped shows
  // each zero as \x00.
  std::string cmdline = std::string(kProbe).append(1, '\0');
  for (const std::string& arg : probeArgs) {
    // The arguments are escaped one by one and joined by plain spaces, as the probe does it. With
    // no arguments the line is just "args", without a trailing space.
    args += " " + Escaped(arg);
    cmdline += arg;
    cmdline.push_back('\0');
  }
  return args + "\ncmdline " + Escaped(cmdline) + "\n";
}

// The stored files of every case, in one folder that is the working folder of each run.
class ExecFiles : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new ScratchFolder;
    folder_->File("a", Encode("alpha") + "\n");
    folder_->File("b", Encode("bravo", 6) + "\r\n");
    folder_->File("c", "\xEF\xBB\xBF" + Encode("charlie", 7));
    folder_->File("d", Encode("delta", 8) + "\n\n \t\n");
    folder_->File("zero", Encode(std::string("nul\0inside", 10)) + "\n");
    folder_->File("lf", Encode("two\nlines") + "\n");
    folder_->File("empty", "");
    folder_->File("blank_lines", "\n\r\n");
    folder_->File("two", Encode("alpha") + "\n" + Encode("bravo") + "\n");
    folder_->File("damaged", "123456\n");
    folder_->File("blank_password", Encode("") + "\n");
    folder_->File("not_executable", "#!/bin/sh\n");
    Executable("without_interpreter_line", "exit 3\n");
    Executable("missing_interpreter", "#!/nonexistent/interpreter\n");
    const std::string loop = folder_->File("loop", "");
    EXPECT_EQ(unlink(loop.c_str()), 0);
    EXPECT_EQ(symlink("loop", loop.c_str()), 0);
  }
  void TearDown() override { delete folder_; }
  static const std::string& Path() { return folder_->path(); }
  static void Executable(const std::string& name, std::string_view bytes) {
    EXPECT_EQ(chmod(folder_->File(name, bytes).c_str(), 0700), 0);
  }

 private:
  static ScratchFolder* folder_;
};

ScratchFolder* ExecFiles::folder_ = nullptr;
// Registered during static initialization, before the tests start. GoogleTest takes ownership of
// the environment and deletes it, so nothing here does.
const ::testing::Environment* const kFiles = ::testing::AddGlobalTestEnvironment(new ExecFiles);

// One run of the probe through pwscramble-exec. The fields are filled by position in ExecCases, so
// their order matters.
struct ExecCase {
  const char* name;
  std::vector<std::string> options;  // pwscramble-exec's, before "--" and the probe
  std::vector<std::string> probeArgs;
  std::string reports;  // what the probe prints after its header; unused when it must not run
  // All of standard error, not just its start.
  std::string err;
  // As WaitChild gives it: the exit status, or 1000 plus the number of the signal that ended the
  // process.
  int status;
  // When false, standard output must be empty, which shows that the probe never started.
  bool probeRuns;
};

// Lets GoogleTest name a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const ExecCase& c, std::ostream* os) {
  *os << c.name;
}

// The default input is a marker: a probe that reads descriptor 0 and reports stdin\x0A shows that
// pwscramble-exec left standard input unread and in place.
Outcome RunExec(const std::vector<std::string>& args, std::string_view input = "stdin\n",
                Sink sink = Sink::kFile) {
  return RunWithInput(kExec, args, input, sink, ExecFiles::Path().c_str());
}

class ExecRuns : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecRuns, ThePasswordsReachTheCommandOnlyWhereTheOptionsSay) {
  const ExecCase& c = GetParam();
  std::vector<std::string> args = c.options;
  // Ends pwscramble-exec's own options, so that the probe's --env and --fd after it are not taken
  // for more of them.
  args.push_back("--");
  args.push_back(kProbe);
  args.insert(args.end(), c.probeArgs.begin(), c.probeArgs.end());
  const Outcome outcome = RunExec(args);
  EXPECT_EQ(outcome.out, c.probeRuns ? ProbeHeader(c.probeArgs) + c.reports : "");
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  // Never on a command line: not in the probe's arguments nor in its /proc/PID/cmdline, which
  // was pwscramble-exec's own until the exec.
  const std::string header =
      outcome.out.substr(0, outcome.out.find('\n', outcome.out.find('\n') + 1));
  // Only the first two lines are searched, because the report lines after them rightly hold
  // passwords. When the probe did not run, the first find gives npos, npos + 1 wraps to 0, and
  // header is the empty output.
  for (const char* password : {"alpha", "bravo", "charlie", "delta"})
    EXPECT_EQ(header.find(password), std::string::npos) << password;
}

constexpr const char* kNameRule = "--env: NAME is ASCII letters, digits and _, not a digit first: ";

std::vector<ExecCase> ExecCases() {
  const std::string prefix = "pwscramble-exec: ";
  const std::string hint = UsageHint("pwscramble-exec");
  return {
      {"env", {"--env", "PW=a"}, {"--env", "PW"}, "env PW=alpha (1)\n", "", 0, true},
      // The inherited HOME is replaced, not doubled.
      {"env_replaces_a_variable",
       {"--env=HOME=b"},
       {"--env", "HOME", "--env", "PATH"},
       "env HOME=bravo (1)\nenv PATH=" + Escaped(getenv("PATH")) + " (1)\n",
       "",
       0,
       true},
      {"fd", {"--fd", "3=a"}, {"--fd", "3"}, "fd 3=alpha\\x0A\n", "", 0, true},
      {"fd_without_newline",
       {"--no-newline", "--fd=7=c"},
       {"--fd", "7"},
       "fd 7=charlie\n",
       "",
       0,
       true},
      {"stdin", {"--stdin=d"}, {"--fd", "0"}, "fd 0=delta\\x0A\n", "", 0, true},
      {"stdin_as_fd_0", {"--fd", "0=a"}, {"--fd", "0"}, "fd 0=alpha\\x0A\n", "", 0, true},
      {"no_option_reads_nothing", {}, {"--fd", "0"}, "fd 0=stdin\\x0A\n", "", 0, true},
      {"several_at_once",
       {"--env", "A=a", "--fd", "3=b", "--env", "D=d", "--stdin", "c", "--fd", "4=a"},
       {"--env", "A", "--env", "D", "--fd", "0", "--fd", "3", "--fd", "4"},
       "env A=alpha (1)\nenv D=delta (1)\nfd 0=charlie\\x0A\nfd 3=bravo\\x0A\nfd 4=alpha\\x0A\n",
       "",
       0,
       true},
      // The last of --newline and --no-newline holds for every pipe.
      {"newline_again",
       {"--no-newline", "--fd=3=a", "--newline"},
       {"--fd", "3"},
       "fd 3=alpha\\x0A\n",
       "",
       0,
       true},
      {"zero_byte_on_a_pipe",
       {"--fd=3=zero"},
       {"--fd", "3"},
       "fd 3=nul\\x00inside\\x0A\n",
       "",
       0,
       true},
      {"line_feed_on_a_pipe_without_newline",
       {"--no-newline", "--fd=3=lf"},
       {"--fd", "3"},
       "fd 3=two\\x0Alines\n",
       "",
       0,
       true},
      {"line_feed_in_the_environment",
       {"--env=X=lf"},
       {"--env", "X"},
       "env X=two\\x0Alines (1)\n",
       "",
       0,
       true},
      // COMMAND's options are its own, even those that pwscramble-exec also has.
      {"command_options_untouched",
       {"--env=PW=a"},
       {"--env", "PW", "--stdin=a", "--"},
       "env PW=alpha (1)\n",
       "",
       0,
       true},
      {"command_status", {"--env=PW=a"}, {"--exit", "42"}, "", "", 42, true},
      {"command_signal", {"--fd=3=a"}, {"--signal", "15"}, "", "", 1000 + SIGTERM, true},

      {"empty_file", {"--env=PW=empty"}, {}, "", prefix + "empty: no encoded line\n", 125, false},
      {"blank_lines_only",
       {"--fd=3=blank_lines"},
       {},
       "",
       prefix + "blank_lines: no encoded line\n",
       125,
       false},
      {"two_lines", {"--stdin=two"}, {}, "", prefix + "two:2: more than one line\n", 125, false},
      {"damaged_line",
       {"--env=PW=damaged"},
       {},
       "",
       prefix + "damaged:1: not an encoded password\n",
       125,
       false},
      {"blank_password",
       {"--env=PW=blank_password"},
       {},
       "",
       prefix + "blank_password:1: blank password\n",
       125,
       false},
      {"missing_file",
       {"--env=PW=missing"},
       {},
       "",
       prefix + "missing: No such file or directory\n",
       125,
       false},
      {"zero_byte_into_the_environment",
       {"--env=PW=zero"},
       {},
       "",
       prefix + "zero:1: password holds a zero byte, which no environment variable can\n",
       125,
       false},
      {"line_feed_on_a_pipe",
       {"--fd=3=lf"},
       {},
       "",
       prefix + "lf:1: password holds a line feed (--no-newline gives its bytes alone)\n",
       125,
       false},
      // Nothing runs unless every file is usable, whichever comes first.
      {"one_bad_file_among_good_ones",
       {"--env=A=a", "--fd=3=empty", "--stdin=b"},
       {},
       "",
       prefix + "empty: no encoded line\n",
       125,
       false},
      {"two_passwords_for_one_variable",
       {"--env=A=a", "--env=A=b"},
       {},
       "",
       prefix + "--env: the same place is given two passwords\n" + hint,
       125,
       false},
      {"stdin_twice",
       {"--stdin=a", "--fd=0=b"},
       {},
       "",
       prefix + "--fd: the same place is given two passwords\n" + hint,
       125,
       false},
      {"fd_onto_standard_output",
       {"--fd=1=a"},
       {},
       "",
       prefix + "--fd: standard output and standard error take no password: 1=a\n" + hint,
       125,
       false},
      {"fd_not_a_number",
       {"--fd=x=a"},
       {},
       "",
       prefix + "--fd takes N=FILE, not x=a\n" + hint,
       125,
       false},
      {"env_without_a_file",
       {"--env=PW"},
       {},
       "",
       prefix + "--env takes NAME=FILE, not PW\n" + hint,
       125,
       false},
      // A name that no shell could read back is refused before any file is read.
      {"env_name_with_a_blank",
       {"--env", "A B=a"},
       {},
       "",
       prefix + kNameRule + "A B=a\n" + hint,
       125,
       false},
      {"env_name_with_a_hyphen",
       {"--env=A-1=a"},
       {},
       "",
       prefix + kNameRule + "A-1=a\n" + hint,
       125,
       false},
      {"env_name_with_a_digit_first",
       {"--env=1A=a"},
       {},
       "",
       prefix + kNameRule + "1A=a\n" + hint,
       125,
       false},
      {"env_name_not_ascii",
       {"--env=\xC3\x89=a"},
       {},
       "",
       prefix + kNameRule + "\xC3\x89=a\n" + hint,
       125,
       false},
      {"env_name_with_a_dot_after_good_names",
       {"--env=OK=a", "--env=A.B=missing"},
       {},
       "",
       prefix + kNameRule + "A.B=missing\n" + hint,
       125,
       false},
      {"file_env_name_with_a_blank",
       {"--file-env", "A B=a"},
       {},
       "",
       prefix + "--file-env: NAME is ASCII letters, digits and _, not a digit first: A B=a\n" +
           hint,
       125,
       false},
      {"env_name_empty",
       {"--env==a"},
       {},
       "",
       prefix + "--env takes NAME=FILE, not =a\n" + hint,
       125,
       false},
      {"env_portable_names",
       {"--env=_x9=a", "--env=Z=b", "--env=az_09=c"},
       {"--env", "_x9", "--env", "Z", "--env", "az_09"},
       "env _x9=alpha (1)\nenv Z=bravo (1)\nenv az_09=charlie (1)\n",
       "",
       0,
       true},
      {"unknown_option",
       {"--bogus"},
       {},
       "",
       prefix + "unrecognized option '--bogus'\n" + hint,
       125,
       false},
  };
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExecRuns, ::testing::ValuesIn(ExecCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// As env(1) gives them, which each case is also run under: 127 when the exec fails with ENOENT,
// 126 for every other failure.
TEST(ExecCommand, NotFoundIs127AndNotRunnable126) {
  struct Case {
    const char* what;
    std::string command;
    std::string err;  // without the program's name in front
    int status;
  };
  const std::string longName(300, 'n');
  const Case cases[] = {
      {"no such command in PATH", "pwscramble-no-such-command",
       "pwscramble-no-such-command: No such file or directory\n", 127},
      {"no such file", "./missing", "./missing: No such file or directory\n", 127},
      {"a missing interpreter", "./missing_interpreter",
       "./missing_interpreter: No such file or directory\n", 127},
      {"not executable", "./not_executable", "./not_executable: Permission denied\n", 126},
      {"a folder", "/", "/: Permission denied\n", 126},
      {"a file as a folder", "./not_executable/x", "./not_executable/x: Not a directory\n", 126},
      {"a loop of symbolic links", "./loop", "./loop: Too many levels of symbolic links\n", 126},
      {"a name too long", "./" + longName, "./" + longName + ": File name too long\n", 126},
      {"a name too long in PATH", longName, longName + ": File name too long\n", 126},
      // The exec's ENOEXEC is no failure: the shell runs the file, as env has it run.
      {"no interpreter line", "./without_interpreter_line", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = RunExec({"--env=PW=a", "--fd=3=b", c.command});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err.empty() ? "" : "pwscramble-exec: " + c.err);
    EXPECT_EQ(outcome.status, c.status);
    const Outcome env =
        RunWithInput("/usr/bin/env", {c.command}, "", Sink::kFile, ExecFiles::Path().c_str());
    EXPECT_EQ(env.status, c.status) << env.err;
  }
}

// The descriptors that COMMAND holds: the caller's, which the probe run alone lists, and the
// pipes asked for; no other end of any pipe.
TEST(ExecCommand, HoldsTheCallersDescriptorsAndThePipesAlone) {
  const auto listed = [](const Outcome& outcome) {
    const std::size_t line = outcome.out.find("fds ");
    std::set<int> fds;
    std::istringstream numbers(outcome.out.substr(line == std::string::npos ? 0 : line + 4));
    for (int fd; numbers >> fd;)
      fds.insert(fd);
    return fds;
  };
  std::set<int> expected = listed(RunWithInput(kProbe, {"--fds"}, "", Sink::kFile));
  for (const int fd : {0, 1, 2})
    EXPECT_EQ(expected.count(fd), 1u) << fd;
  const Outcome alone = RunExec({"--env=PW=a", kProbe, "--fds"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(listed(alone), expected);
  const Outcome pipes =
      RunExec({"--stdin=a", "--fd=3=b", "--fd=6=c", "--env=PW=d", kProbe, "--fds"});
  EXPECT_EQ(pipes.err, "");
  EXPECT_EQ(pipes.status, 0);
  expected.insert({0, 3, 6});
  EXPECT_EQ(listed(pipes), expected);
}

// A variable is replaced by its whole name: the inherited variables whose names start with it,
// or that start its name, stay as they were.
TEST(ExecCommand, ReplacesOnlyTheVariableOfTheWholeName) {
  const char* const inherited[][2] = {{"PW", "old"}, {"PWX", "x"}, {"PW_OLD", "older"}, {"P", "p"}};
  for (const auto& variable : inherited)
    ASSERT_EQ(setenv(variable[0], variable[1], 1), 0);
  const Outcome outcome = RunExec(
      {"--env=PW=a", "--", kProbe, "--env", "PW", "--env", "PWX", "--env", "PW_OLD", "--env", "P"});
  for (const auto& variable : inherited)
    unsetenv(variable[0]);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            ProbeHeader({"--env", "PW", "--env", "PWX", "--env", "PW_OLD", "--env", "P"}) +
                "env PW=alpha (1)\nenv PWX=x (1)\nenv PW_OLD=older (1)\nenv P=p (1)\n");
}

// The newline rule at every length a word-at-a-time fault would show: a line feed after the
// password on a pipe by default, the bytes alone with --no-newline and in the environment; a
// password holding a line feed, here its last byte, is refused on a pipe unless --no-newline.
TEST(ExecCommand, NewlineRuleAtEveryPasswordLength) {
  for (const std::size_t length : {1u, 7u, 8u, 64u, 254u}) {
    SCOPED_TRACE("a password of " + std::to_string(length) + " bytes");
    std::string plain;
    for (std::size_t i = 0; i < length; ++i)
      plain.push_back(static_cast<char>('!' + (i * 37) % 94));
    std::string withLineFeed = plain;
    withLineFeed.back() = '\n';
    ScratchFolder folder;
    folder.File("plain", Encode(plain) + "\n");
    folder.File("lf", Encode(withLineFeed) + "\n");
    const auto run = [&folder](std::vector<std::string> args,
                               const std::vector<std::string>& probeArgs) {
      args.push_back(kProbe);
      args.insert(args.end(), probeArgs.begin(), probeArgs.end());
      return RunWithInput(kExec, args, "", Sink::kFile, folder.path().c_str());
    };
    const std::vector<std::string> probeArgs = {"--fd", "3", "--env", "PW"};
    const Outcome newline = run({"--fd=3=plain", "--env=PW=lf"}, probeArgs);
    EXPECT_EQ(newline.out, ProbeHeader(probeArgs) + "fd 3=" + Escaped(plain + "\n") +
                               "\nenv PW=" + Escaped(withLineFeed) + " (1)\n");
    EXPECT_EQ(newline.err, "");
    EXPECT_EQ(newline.status, 0);

    const std::vector<std::string> pipeArgs = {"--fd", "3", "--fd", "4", "--env", "PW"};
    const Outcome bare =
        run({"--no-newline", "--fd=3=plain", "--fd=4=lf", "--env=PW=plain"}, pipeArgs);
    EXPECT_EQ(bare.out, ProbeHeader(pipeArgs) + "fd 3=" + Escaped(plain) + "\nfd 4=" +
                            Escaped(withLineFeed) + "\nenv PW=" + Escaped(plain) + " (1)\n");
    EXPECT_EQ(bare.err, "");
    EXPECT_EQ(bare.status, 0);

    const Outcome refused = run({"--fd=3=lf"}, {});
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "pwscramble-exec: lf:1: password holds a line feed (--no-newline gives its bytes "
              "alone)\n");
    EXPECT_EQ(refused.status, 125);
  }
}

TEST(ExecCommand, NoCommandIsAUsageError) {
  const Outcome outcome = RunExec({"--env=PW=a"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "pwscramble-exec: no COMMAND to run\n" + UsageHint("pwscramble-exec"));
  EXPECT_EQ(outcome.status, 125);
  // Here --env is the last argument, so the option has no value at all, unlike --env=PW in the
  // table, whose value lacks a file.
  const Outcome missing = RunExec({"--env"});
  EXPECT_EQ(missing.err, "pwscramble-exec: option '--env' requires an argument\n" +
                             UsageHint("pwscramble-exec"));
  EXPECT_EQ(missing.status, 125);
}

// COMMAND starts as it would without pwscramble-exec: the caller's SIGPIPE disposition and core
// size limits, and dumpable as any program is.
TEST(ExecCommand, InheritsTheCallersSignalsAndLimits) {
  struct rlimit core = {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  // The limits are read from the test process itself, as children inherit them through fork and
  // exec; the expected text thus fits any machine.
  const std::string limits = std::to_string(core.rlim_cur) + " " + std::to_string(core.rlim_max);
  // The sinks serve only as labels for the two SIGPIPE settings. Standard output is a scratch file
  // in both rounds.
  for (const Sink sink : {Sink::kFile, Sink::kBrokenPipeSignalIgnored}) {
    SCOPED_TRACE(sink == Sink::kFile ? "SIGPIPE at its default" : "SIGPIPE ignored");
    const bool ignored = sink != Sink::kFile;
    Fd out = MakeScratchFile();
    Pipe err = MakePipe();
    ChildSetup setup;
    setup.stdoutFd = out.get();
    setup.stderrFd = err.write.get();
    setup.workingDirectory = ExecFiles::Path().c_str();
    setup.ignorePipeSignal = ignored;
    // StartChild is called directly because RunWithInput ignores SIGPIPE only together with a
    // broken pipe, on which the probe's report would be lost.
    const pid_t pid = StartChild(kExec, {"--env=PW=a", kProbe, "--state"}, setup);
    // The parent's copy of the writing end must go first, or ReadAll would wait for an end of file
    // that never comes.
    err.write.Reset();
    EXPECT_EQ(ReadAll(err.read.get()), "");
    EXPECT_EQ(WaitChild(pid), 0);
    EXPECT_EQ(FileContents(out.get()), ProbeHeader({"--state"}) + "state sigpipe " +
                                           (ignored ? "ignored" : "default") +
                                           ", dumpable 1, core " + limits + "\n");
  }
}

TEST(ExecOptions, HelpAndVersion) {
  // An unambiguous beginning of a long option is enough, so --he must act as --help.
  const Outcome help = RunExec({"--he"});
  EXPECT_EQ(help.out.rfind("Usage: pwscramble-exec [OPTION]... [--] COMMAND [ARG]...\n", 0), 0u);
  EXPECT_EQ(help.status, 0);
  // With --version the COMMAND must not run: the probe's header would show up in the output and
  // break the exact comparison.
  const Outcome version = RunExec({"--version", kProbe});
  EXPECT_EQ(version.out, VersionText("pwscramble-exec", kVersion));
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
  // The write error ends with 125 here, not with the 2 that ExpectWriteErrorReported wants, so
  // that shared check does not fit this program.
  const Outcome failed = RunExec({"--help"}, "", Sink::kDevFull);
  EXPECT_EQ(failed.err, "pwscramble-exec: write error: No space left on device\n");
  EXPECT_EQ(failed.status, 125);
}

// A stored file is read no further than 4096 bytes, room for the longest encoded line and many
// blank lines: a longer one is refused, and one that never ends (/dev/zero) at once. The file is
// standard input ("-"), whose offset after the run tells how far it was read.
TEST(ExecStoredFile, IsReadNoFurtherThanTheLimit) {
  const std::string password(254, 'p');
  const std::string line = Encode(password) + "\r\n";
  const std::string larger =
      std::string(": ") + pwscramble_strerror(PWSCRAMBLE_ERROR_FILE_TOO_LARGE) + "\n";
  const std::string longer = "pwscramble-exec: stdin" + larger;
  struct Case {
    const char* what;
    std::string file;   // "-": standard input, holding bytes
    std::string bytes;  // or /dev/null for another file
    std::string err;
    int status;
    off_t read;  // how far standard input was read, -1 for another file
  };
  const Case cases[] = {
      {"the longest encoded line and blank lines to the limit", "-",
       line + std::string(4096 - line.size(), '\n'), "", 0, 4096},
      {"a byte over the limit", "-", line + std::string(4097 - line.size(), '\n'), longer, 125,
       4097},
      {"blank lines far over the limit", "-", line + std::string(1 << 20, '\n'), longer, 125, 4097},
      {"one line far over the limit", "-", std::string(1 << 20, '7'), longer, 125, 4097},
      {"a line longer than any encoded line, within the limit", "-", std::string(1000, '7') + "\n",
       "pwscramble-exec: stdin:1: not an encoded password\n", 125, 1001},
      {"a line that never ends", "/dev/zero", "", "pwscramble-exec: /dev/zero" + larger, 125, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fd in = ScratchFileWith(c.bytes);
    ChildSetup setup;
    setup.alarmSeconds = 10;
    const Outcome run =
        RunWithStdinFd(kExec, {"--env=PW=" + c.file, kProbe, "--env", "PW"}, in.get(), setup);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out,
              c.status == 0 ? ProbeHeader({"--env", "PW"}) + "env PW=" + password + " (1)\n" : "");
    if (c.read >= 0) {
      EXPECT_EQ(lseek(in.get(), 0, SEEK_CUR), c.read);
    }
  }
}

// The private files' paths, which hold the process's id and a descriptor's number, as the probe
// writes the one it knows to be its own: /proc/PID/fd/N.
std::string WithoutNumbers(const std::string& out) {
  // By hand rather than with <regex>, whose code GCC warns of in optimised sanitizer builds.
  const auto digits = [&](std::size_t at) {
    std::size_t end = at;
    while (end < out.size() && out[end] >= '0' && out[end] <= '9')
      ++end;
    return end - at;
  };
  std::string result;
  constexpr std::string_view kProc = "/proc/";
  constexpr std::string_view kFd = "/fd/";
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t pid =
        out.compare(at, kProc.size(), kProc) == 0 ? digits(at + kProc.size()) : 0;
    const std::size_t fdAt = at + kProc.size() + pid;
    const std::size_t fd =
        pid > 0 && out.compare(fdAt, kFd.size(), kFd) == 0 ? digits(fdAt + kFd.size()) : 0;
    if (fd > 0) {
      result += "/proc/PID/fd/N";
      at = fdAt + kFd.size() + fd;
    } else {
      result += out[at++];
    }
  }
  return result;
}

struct FileCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> probeArgs;
  std::vector<std::string> seenArgs;  // the probe's arguments as it gets them, paths numberless
  std::string reports;
  std::string err;
  int status;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class ExecFileRuns : public ::testing::TestWithParam<FileCase> {};

TEST_P(ExecFileRuns, TheCommandOpensAPrivateFileByItsPath) {
  const FileCase& c = GetParam();
  std::vector<std::string> args = c.options;
  args.push_back("--");
  args.push_back(kProbe);
  args.insert(args.end(), c.probeArgs.begin(), c.probeArgs.end());
  const Outcome outcome = RunExec(args);
  EXPECT_EQ(WithoutNumbers(outcome.out), c.status == 0 ? ProbeHeader(c.seenArgs) + c.reports : "");
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
}

std::vector<FileCase> FileCases() {
  const std::string prefix = "pwscramble-exec: ";
  const std::string hint = UsageHint("pwscramble-exec");
  // What the probe reports of a private file holding bytes: the path of its own descriptor, a
  // regular file of mode 0600 that is its user's, every seal, a memfd, the bytes by the path and
  // by the inherited descriptor.
  const auto file = [](const std::string& bytes) {
    return "file /proc/PID/fd/N regular 0600 owner-euid seals shrink,grow,write,seal memfd path=" +
           bytes + " fd=" + bytes + "\n";
  };
  const std::string path = "/proc/PID/fd/N";
  return {
      {"file_arg", {"--file-arg=a"}, {"--file", "{}"}, {"--file", path}, file("alpha\\x0A"), "", 0},
      {"file_arg_without_newline",
       {"--no-newline", "--file-arg", "c"},
       {"--file", "{}"},
       {"--file", path},
       file("charlie"),
       "",
       0},
      {"file_env",
       {"--file-env=PW=b"},
       {"--file-env", "PW"},
       {"--file-env", "PW"},
       file("bravo\\x0A"),
       "",
       0},
      // Each --file-arg takes the next {}, alone or within an argument; the {} left over stay.
      // A child without the inherited descriptor opens the file by the path too.
      {"file_args_in_order",
       {"--file-arg=a", "--file-env=PW=d", "--file-arg=b", "--file-arg=c"},
       {"--file", "{}", "--file-child", "{}", "--note", "x{}y{}", "--file-env", "PW"},
       {"--file", path, "--file-child", path, "--note", "x" + path + "y{}", "--file-env", "PW"},
       file("alpha\\x0A") + "file-child bravo\\x0A\n" + file("delta\\x0A"),
       "",
       0},
      // A pipe's place is never a private file's: the pipe is placed first.
      {"with_a_pipe",
       {"--file-arg=a", "--fd=3=b", "--fd=4=c"},
       {"--file", "{}", "--fd", "3", "--fd", "4"},
       {"--file", path, "--fd", "3", "--fd", "4"},
       file("alpha\\x0A") + "fd 3=bravo\\x0A\nfd 4=charlie\\x0A\n",
       "",
       0},
      {"same_file_twice",
       {"--file-arg=a", "--file-arg=a"},
       {"--file", "{}", "--file", "{}"},
       {"--file", path, "--file", path},
       file("alpha\\x0A") + file("alpha\\x0A"),
       "",
       0},
      {"zero_byte_in_a_file",
       {"--file-env=PW=zero"},
       {"--file-env", "PW"},
       {"--file-env", "PW"},
       file("nul\\x00inside\\x0A"),
       "",
       0},
      {"line_feed_in_a_file_without_newline",
       {"--no-newline", "--file-env=PW=lf"},
       {"--file-env", "PW"},
       {"--file-env", "PW"},
       file("two\\x0Alines"),
       "",
       0},
      {"line_feed_in_a_file",
       {"--file-env=PW=lf"},
       {},
       {},
       "",
       prefix + "lf:1: password holds a line feed (--no-newline gives its bytes alone)\n",
       125},
      {"bad_file_among_private_ones",
       {"--file-arg=a", "--file-env=PW=damaged"},
       {"{}"},
       {},
       "",
       prefix + "damaged:1: not an encoded password\n",
       125},
      {"no_placeholder",
       {"--file-arg=a"},
       {"--file"},
       {},
       "",
       prefix + "--file-arg: no {} left in COMMAND's arguments for a\n" + hint,
       125},
      {"one_placeholder_short",
       {"--file-arg=a", "--file-arg=b"},
       {"x{}"},
       {},
       "",
       prefix + "--file-arg: no {} left in COMMAND's arguments for b\n" + hint,
       125},
      {"file_env_and_env_in_one_variable",
       {"--env=PW=a", "--file-env=PW=b"},
       {},
       {},
       "",
       prefix + "--file-env: the same place is given two passwords\n" + hint,
       125},
      {"file_env_without_a_file",
       {"--file-env=PW"},
       {},
       {},
       "",
       prefix + "--file-env takes NAME=FILE, not PW\n" + hint,
       125},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, ExecFileRuns, ::testing::ValuesIn(FileCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// openssl reads the password from a file by the path, its first line, and derives the same key
// from it as from the password itself; -P prints the key and exits.
TEST(ExecPrivateFile, OpensslReadsThePasswordByThePath) {
  const std::vector<std::string> derive = {
      "openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-S", "0011223344556677", "-P", "-pass"};
  const auto run = [&](std::vector<std::string> options, const std::string& pass) {
    options.push_back("--");
    options.insert(options.end(), derive.begin(), derive.end());
    options.push_back(pass);
    return RunExec(options, "");
  };
  const Outcome expected = run({}, "pass:alpha");
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NE(expected.out.find("key="), std::string::npos);
  ASSERT_NE(run({}, "pass:bravo").out, expected.out);
  for (const char* newline : {"--newline", "--no-newline"}) {
    SCOPED_TRACE(newline);
    const Outcome outcome = run({newline, "--file-arg=a"}, "file:{}");
    EXPECT_EQ(outcome.out, expected.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  // By a variable, through a shell, which runs openssl as its child.
  std::vector<std::string> shell = {"--file-env=PW=a", "--", "sh", "-c", ""};
  for (const std::string& word : derive)
    shell.back() += word + " ";
  shell.back() += "\"file:$PW\"; true";
  const Outcome outcome = RunExec(shell, "");
  EXPECT_EQ(outcome.out, expected.out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace pwscramble_e2e
