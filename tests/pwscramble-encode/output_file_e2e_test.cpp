// SPDX-License-Identifier: MIT
// pwscramble-encode -o FILE: the lines replace FILE whole when the run succeeds, and FILE is as
// it was, with nothing left beside it, when the run fails in any way: a refused password, a
// mismatch at the prompt, a write that fails, something other than a file in the way, a signal
// that ends it. The new FILE is never open to others, and keeps the old one's owner where that
// is safe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
        // At most the owner's read and write bits and the group's read bit are kept, and the
        // others are named.
        OutputCase{"mode_600_is_kept", Before::kFile, 0600, "alpha\n", std::nullopt,
                   std::vector<std::optional<std::string>>{"alpha"}, 0600, "", 0},
        OutputCase{"mode_400_is_kept", Before::kFile, 0400, "alpha\n", std::nullopt,
                   std::vector<std::optional<std::string>>{"alpha"}, 0400, "", 0},
        OutputCase{"mode_644_loses_the_others_read_bit", Before::kFile, 0644, "alpha\n",
                   std::nullopt, std::vector<std::optional<std::string>>{"alpha"}, 0640,
                   "pwscramble-encode: FILE: dropped the mode bits 0004 of the old file\n", 0},
        OutputCase{"mode_666_loses_every_bit_for_others", Before::kFile, 0666, "alpha\n",
                   std::nullopt, std::vector<std::optional<std::string>>{"alpha"}, 0640,
                   "pwscramble-encode: FILE: dropped the mode bits 0026 of the old file\n", 0},
        OutputCase{"mode_4755_loses_set_user_id_and_execute", Before::kFile, 04755, "alpha\n",
                   std::nullopt, std::vector<std::optional<std::string>>{"alpha"}, 0640,
                   "pwscramble-encode: FILE: dropped the mode bits 4115 of the old file\n", 0},
        OutputCase{"mode_2660_loses_set_group_id_and_group_write", Before::kFile, 02660, "alpha\n",
                   std::nullopt, std::vector<std::optional<std::string>>{"alpha"}, 0640,
                   "pwscramble-encode: FILE: dropped the mode bits 2020 of the old file\n", 0},
        OutputCase{"mode_1600_loses_the_sticky_bit", Before::kFile, 01600, "alpha\n", std::nullopt,
                   std::vector<std::optional<std::string>>{"alpha"}, 0600,
                   "pwscramble-encode: FILE: dropped the mode bits 1000 of the old file\n", 0},
        // Nothing replaced, nothing dropped: FILE keeps its mode, and no warning is given.
        OutputCase{"a_refused_line_leaves_mode_666_alone", Before::kFile, 0666, "alpha\n\n",
                   std::nullopt, std::nullopt, 0, "pwscramble-encode: stdin:2: blank password\n",
                   1},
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

// The owner and group of FILE after a run of the caller given, over a file of another user in
// folders of several kinds. Only root can make the files and run as the other user.
struct OwnerCase {
  const char* name;
  mode_t folderMode;
  uid_t folderOwner;
  uid_t fileOwner;              // the file's group is the same number
  std::optional<uid_t> caller;  // nullopt: root
  uid_t ownerAfter;             // the group after is the same number
};

void PrintTo(const OwnerCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr uid_t kOther = 65534;

class EncodeOutputOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(EncodeOutputOwner, KeepsTheOwnerWhereThatIsSafe) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  const OwnerCase& c = GetParam();
  ScratchFolder folder;
  const std::string target = folder.File("stored.txt", "the old line\n");
  ASSERT_EQ(chown(target.c_str(), c.fileOwner, c.fileOwner), 0);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(chown(folder.path().c_str(), c.folderOwner, c.folderOwner), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), c.folderMode), 0);

  const Fd in = ScratchFileWith("alpha\n");
  Pipe err = MakePipe();
  ChildSetup setup;
  setup.stdinFd = in.get();
  setup.stderrFd = err.write.get();
  setup.user = c.caller;
  const pid_t pid = StartChild(kEncoder, {"-o", target}, setup);
  err.write.Reset();
  EXPECT_EQ(ReadAll(err.read.get()), "");
  EXPECT_EQ(WaitChild(pid), 0);

  ExpectEncodedLines(Contents(target), {"alpha"});
  struct stat info = {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, c.ownerAfter);
  EXPECT_EQ(info.st_gid, c.ownerAfter);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(folder.path()), std::set<std::string>{"stored.txt"});
  unlink(target.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Callers, EncodeOutputOwner,
    ::testing::Values(
        OwnerCase{"root_keeps_another_users_file_theirs", 0700, 0, kOther, std::nullopt, kOther},
        // Anyone could have put the file there for root to fill with passwords.
        OwnerCase{"root_takes_over_a_file_in_a_sticky_folder_for_all", 01777, 0, kOther,
                  std::nullopt, 0},
        OwnerCase{"root_takes_over_a_file_in_a_folder_its_group_may_write", 0770, 0, kOther,
                  std::nullopt, 0},
        OwnerCase{"root_keeps_the_file_of_a_shared_folders_owner", 01777, kOther, kOther,
                  std::nullopt, kOther},
        OwnerCase{"a_user_keeps_their_own_file", 01777, 0, kOther, kOther, kOther},
        // Neither root's owner nor its group may be given by another user.
        OwnerCase{"a_user_cannot_give_the_new_file_to_root", 0777, 0, 0, kOther, kOther}),
    [](const auto& param) { return std::string(param.param.name); });

// Runs of the encoder whose file system the variable names (the faulty file system program).
class FileSystemFault {
 public:
  explicit FileSystemFault(const char* fault) { setenv("PWSCRAMBLE_TEST_FILE_SYSTEM", fault, 1); }
  ~FileSystemFault() { unsetenv("PWSCRAMBLE_TEST_FILE_SYSTEM"); }
  FileSystemFault(const FileSystemFault&) = delete;
  FileSystemFault& operator=(const FileSystemFault&) = delete;
};

// On a file system without unnamed files the lines go to a hidden file beside FILE, which a
// signal that ends the run removes; the run still ends by that signal. A signal the caller
// ignores stays ignored.
TEST(EncodeOutputFile, ASignalRemovesTheHiddenFileAndEndsTheRun) {
  struct Case {
    int signal;
    bool ignored;
  };
  const Case cases[] = {
      {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGPIPE, false}, {SIGPIPE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
    ScratchFolder folder;
    const std::string target = folder.File("stored.txt", "the old line\n");
    Pipe in = MakePipe();
    Pipe err = MakePipe();
    ChildSetup setup;
    setup.stdinFd = in.read.get();
    setup.stderrFd = err.write.get();
    setup.ignorePipeSignal = c.ignored;
    pid_t pid = -1;
    {
      const FileSystemFault fault("no-unnamed-files");
      pid = StartChild(kFaultyFileSystem, {"-o", target}, setup);
    }
    in.read.Reset();
    err.write.Reset();
    const std::string lines = "alpha\nbravo\n";
    ASSERT_EQ(write(in.write.get(), lines.data(), lines.size()),
              static_cast<ssize_t>(lines.size()));
    // The hidden file is there once the output file is made, while the run waits for input.
    std::set<std::string> entries;
    for (int wait = 0; wait < 10000 && (entries = FolderEntries(folder.path())).size() < 2; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(entries.size(), 2u);
    const std::string hidden = *entries.begin();
    EXPECT_EQ(hidden.substr(0, hidden.size() - 6), ".stored.txt.");
    ASSERT_EQ(kill(pid, c.signal), 0);
    if (c.ignored) {
      in.write.Reset();
      EXPECT_EQ(WaitChild(pid), 0);
      ExpectEncodedLines(Contents(target), {"alpha", "bravo"});
    } else {
      EXPECT_EQ(WaitChild(pid), 1000 + c.signal);
      EXPECT_EQ(Contents(target), "the old line\n");
    }
    EXPECT_EQ(ReadAll(err.read.get()), "");
    EXPECT_EQ(FolderEntries(folder.path()), std::set<std::string>{"stored.txt"});
    unlink(target.c_str());
  }
}

// FILE was replaced when the folder's sync fails: the run says so, and fails.
TEST(EncodeOutputFile, AFailedSyncOfTheFolderIsReported) {
  ScratchFolder folder;
  const std::string target = folder.File("stored.txt", "the old line\n");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  const FileSystemFault fault("folder-sync-fails");
  const Outcome outcome = RunWithInput(kFaultyFileSystem, {"-o", target}, "alpha\n");
  EXPECT_EQ(outcome.err,
            "pwscramble-encode: " + target + ": dropped the mode bits 0004 of the old file\n" +
                "pwscramble-encode: " + target +
                ": replaced, but its folder could not be synced to the disk: Input/output error\n");
  EXPECT_EQ(outcome.status, 2);
  ExpectEncodedLines(Contents(target), {"alpha"});
  EXPECT_EQ(FolderEntries(folder.path()), std::set<std::string>{"stored.txt"});
  unlink(target.c_str());
}

}  // namespace
}  // namespace pwscramble_e2e
