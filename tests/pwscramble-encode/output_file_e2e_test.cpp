// SPDX-License-Identifier: MIT
// pwscramble-encode -o FILE: the lines replace FILE whole when the run succeeds, and FILE is as
// it was, with nothing left beside it, when the run fails in any way: a refused password, a
// mismatch at the prompt, a write that fails, something other than a file in the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "encode_e2e.h"
#include "terminal.h"

namespace pwscramble_e2e {
namespace {

// What is in the way at FILE before the run.
enum class Before { kNothing, kFile, kFifo, kFolder };

mode_t PermissionsOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string Contents(const std::string& path) {
  const Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return FileContents(fd.get());
}

// 200 passwords, whose lines take 6,800 bytes.
std::string ManyLines() {
  std::string lines;
  for (int i = 0; i < 200; ++i)
    lines += "password\n";
  return lines;
}

struct OutputCase {
  const char* name;
  Before before;
  mode_t mode;  // of the file there before, or 0
  std::string input;
  std::optional<rlim_t> fileSizeLimit;
  // The passwords of the lines FILE must hold afterwards; nullopt: FILE as it was.
  std::optional<std::vector<std::optional<std::string>>> lines;
  mode_t modeAfter;
  std::string err;  // "FILE" stands for the path
  int status;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class EncodeOutputFile : public ::testing::TestWithParam<OutputCase> {};

TEST_P(EncodeOutputFile, ReplacesTheFileWholeOrNotAtAll) {
  const OutputCase& c = GetParam();
  ScratchFolder folder;
  const std::string target = folder.path() + "/stored.txt";
  const std::string old = "the old line\n";
  switch (c.before) {
    case Before::kNothing:
      break;
    case Before::kFile:
      folder.File("stored.txt", old);
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
      break;
    case Before::kFifo:
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
      break;
    case Before::kFolder:
      ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
      break;
  }
  const std::set<std::string> entries = FolderEntries(folder.path());

  const Fd in = ScratchFileWith(c.input);
  const Fd out = MakeScratchFile();
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdinFd = in.get();
  setup.stdoutFd = out.get();
  setup.stderrFd = err.write.get();
  setup.fileSizeLimit = c.fileSizeLimit;
  const pid_t pid = StartChild(kEncoder, {"-o", target}, setup);
  err.write.Reset();
  std::string expectedErr = c.err;
  if (const std::size_t at = expectedErr.find("FILE"); at != std::string::npos)
    expectedErr.replace(at, 4, target);
  EXPECT_EQ(ReadAll(err.read.get()), expectedErr);
  EXPECT_EQ(WaitChild(pid), c.status);
  EXPECT_EQ(FileContents(out.get()), "") << "the lines went to standard output";

  // No temporary file beside FILE, whatever happened.
  std::set<std::string> after = entries;
  if (c.lines) after.insert("stored.txt");
  EXPECT_EQ(FolderEntries(folder.path()), after);
  if (c.lines) {
    ExpectEncodedLines(Contents(target), *c.lines);
    EXPECT_EQ(PermissionsOf(target), c.modeAfter);
  } else if (c.before == Before::kFile) {
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(PermissionsOf(target), c.mode);
  }
  struct stat info = {};
  ASSERT_EQ(lstat(target.c_str(), &info), c.before == Before::kNothing && !c.lines ? -1 : 0);
  if (c.before == Before::kFifo) {
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
  if (c.before == Before::kFolder) {
    EXPECT_TRUE(S_ISDIR(info.st_mode));
  }
  unlink(target.c_str());
  rmdir(target.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EncodeOutputFile,
    ::testing::Values(
        OutputCase{"new_file_of_mode_600", Before::kNothing, 0, "alpha\nbravo\n", std::nullopt,
                   std::vector<std::optional<std::string>>{"alpha", "bravo"}, 0600, "", 0},
        OutputCase{"existing_file_keeps_its_permission_bits", Before::kFile, 0640, "alpha\n",
                   std::nullopt, std::vector<std::optional<std::string>>{"alpha"}, 0640, "", 0},
        OutputCase{"a_blank_line_replaces_nothing", Before::kFile, 0600, "alpha\n\nbravo\n",
                   std::nullopt, std::nullopt, 0, "pwscramble-encode: stdin:2: blank password\n",
                   1},
        OutputCase{"a_blank_line_makes_nothing", Before::kNothing, 0, "\n", std::nullopt,
                   std::nullopt, 0, "pwscramble-encode: stdin:1: blank password\n", 1},
        // The file-size limit stands in for a full disk: the write fails with EFBIG.
        OutputCase{"a_failed_write", Before::kFile, 0600, ManyLines(), rlim_t{2000}, std::nullopt,
                   0, "pwscramble-encode: write error: File too large\n", 2},
        OutputCase{"a_fifo_in_the_way", Before::kFifo, 0, "alpha\n", std::nullopt, std::nullopt, 0,
                   "pwscramble-encode: FILE: not a regular file\n", 2},
        OutputCase{"a_folder_in_the_way", Before::kFolder, 0, "alpha\n", std::nullopt, std::nullopt,
                   0, "pwscramble-encode: FILE: not a regular file\n", 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EncodeOutputFile, AFolderThatIsNotThereIsReported) {
  ScratchFolder folder;
  const std::string target = folder.path() + "/missing/stored.txt";
  const Outcome outcome = RunWithInput(kEncoder, {"--output=" + target}, "alpha\n");
  EXPECT_EQ(outcome.err, "pwscramble-encode: " + target + ": No such file or directory\n");
  EXPECT_EQ(outcome.status, 2);
}

// Passwords typed differently at the prompt: the stored file is as it was.
TEST(EncodeOutputFile, AMismatchAtThePromptReplacesNothing) {
  ScratchFolder folder;
  const std::string target = folder.File("stored.txt", "the old line\n");
  TerminalJob job(kEncoder, {"--out", target});
  ASSERT_TRUE(job.WaitFor("Password: "));
  job.Type("one\n");
  ASSERT_TRUE(job.WaitFor("Retype password: "));
  job.Type("two\n");
  EXPECT_EQ(EndOf(job), 1);
  EXPECT_EQ(job.Errors(), "pwscramble-encode: passwords do not match\n");
  EXPECT_EQ(Contents(target), "the old line\n");
  EXPECT_EQ(FolderEntries(folder.path()), std::set<std::string>{"stored.txt"});
}

}  // namespace
}  // namespace pwscramble_e2e
