// SPDX-License-Identifier: MIT
// The file that replaces another whole or not at all, over the real file system with single
// calls scripted: a file system without unnamed files, a process without the privilege to link
// a descriptor by itself.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "posix_mock.h"
#include "process.h"

namespace pwscramble {
namespace {

int LinkWithoutPrivilege(int fromFolder, const char* from, int toFolder, const char* to,
                         int flags) {
  // AT_EMPTY_PATH asks to link the descriptor itself, which Linux refuses with ENOENT to a process
  // lacking the capability; links by path go through.
  if ((flags & AT_EMPTY_PATH) != 0) {
    errno = ENOENT;
    return -1;
  }
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

// What the replacement asks of the disk, in order, while a test points this at its list.
std::vector<std::string>* diskSteps = nullptr;
// The kind of handle whose sync fails with EIO, if any: "file" or "folder".
const char* failingSync = nullptr;

int RecordedSync(int fd) {
  struct stat info = {};
  const char* const kind = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "folder" : "file";
  if (diskSteps != nullptr) diskSteps->push_back(std::string("sync ") + kind);
  if (failingSync != nullptr && std::string(failingSync) == kind) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

int RecordedRename(const char* from, const char* to) {
  if (diskSteps != nullptr) diskSteps->push_back("rename");
  return ::rename(from, to);
}

class Replacement : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string what = GetParam();
    if (what == "no unnamed files") posix_mock::open = posix_mock::OpenWithoutUnnamedFiles;
    if (what == "no privilege to link") posix_mock::linkat = LinkWithoutPrivilege;
    target_ = folder_.File("stored.txt", "old\n");
    ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
  }
  void TearDown() override {
    posix_mock::RestoreAll();
    diskSteps = nullptr;
    failingSync = nullptr;
  }

  // A pending file for target_ that holds "new\n".
  void Start(PendingFile& file) {
    ASSERT_EQ(CreatePendingFile(file, target_.c_str(), 0640, StatusOfPath(target_.c_str())), 0u);
    ASSERT_EQ(write(file.handle, "new\n", 4), 4);
  }

  pwscramble_e2e::ScratchFolder folder_;
  std::string target_;
};

TEST_P(Replacement, PublishedWholeOrDiscardedWithoutATrace) {
  for (const bool publish : {false, true}) {
    SCOPED_TRACE(publish ? "published" : "discarded");
    PendingFile file;
    ASSERT_EQ(CreatePendingFile(file, target_.c_str(), 0640, StatusOfPath(target_.c_str())), 0u);
    ASSERT_EQ(write(file.handle, "new\n", 4), 4);
    struct stat info = {};
    ASSERT_EQ(fstat(file.handle, &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (publish) {
      const PublishResult published = PublishPendingFile(file, target_.c_str());
      EXPECT_EQ(published.error, 0u);
      EXPECT_TRUE(published.replaced);
    } else {
      DiscardPendingFile(file);
    }
    EXPECT_EQ(pwscramble_e2e::FolderEntries(folder_.path()), std::set<std::string>{"stored.txt"});
    const pwscramble_e2e::Fd stored(open(target_.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(pwscramble_e2e::FileContents(stored.get()), publish ? "new\n" : "old\n");
  }
}

// The data are on the disk before the name points at them, and the name after: one sync of the
// file before the rename, one of the folder after it.
TEST_P(Replacement, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
  std::vector<std::string> steps;
  diskSteps = &steps;
  posix_mock::fsync = RecordedSync;
  posix_mock::rename = RecordedRename;
  PendingFile file;
  Start(file);
  const PublishResult published = PublishPendingFile(file, target_.c_str());
  EXPECT_EQ(published.error, 0u);
  EXPECT_EQ(steps, (std::vector<std::string>{"sync file", "rename", "sync folder"}));
}

// A failed sync of the file leaves the old one in place; one of the folder comes after the
// rename, and says that the file was replaced.
TEST_P(Replacement, AFailedSyncSaysWhetherTheFileWasReplaced) {
  struct Case {
    const char* failing;
    bool replaced;
    const char* contents;
  };
  for (const Case& c : {Case{"file", false, "old\n"}, Case{"folder", true, "new\n"}}) {
    SCOPED_TRACE(std::string("a failed sync of the ") + c.failing);
    failingSync = c.failing;
    posix_mock::fsync = RecordedSync;
    PendingFile file;
    Start(file);
    const PublishResult published = PublishPendingFile(file, target_.c_str());
    EXPECT_EQ(published.error, static_cast<std::uint32_t>(EIO));
    EXPECT_EQ(published.replaced, c.replaced);
    EXPECT_EQ(file.handle, -1) << "left open";
    EXPECT_EQ(pwscramble_e2e::FolderEntries(folder_.path()), std::set<std::string>{"stored.txt"});
    const pwscramble_e2e::Fd stored(open(target_.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(pwscramble_e2e::FileContents(stored.get()), c.contents);
    ASSERT_EQ(::rename(folder_.File("restored.txt", "old\n").c_str(), target_.c_str()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Replacement,
                         ::testing::Values("as it is", "no unnamed files", "no privilege to link"),
                         [](const auto& param) {
                           // Test names may hold letters, digits and underscores, so "no unnamed
                           // files" becomes no_unnamed_files.
                           std::string name = param.param;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace pwscramble
