// SPDX-License-Identifier: MIT
// The rule for a file that stores one password, through the C++ interface over the C function:
// every shape of file that a user or an editor makes, the line and its number that each gives,
// and the fault and line that each refused one names.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "codec_support.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {
namespace {

using pwscramble_test::Visible;

constexpr std::string_view kLine = "637225176533202151132172134897102508236940519236";

TEST(StoredFile, EachShapeGivesItsLineOrItsFault) {
  const std::string line(kLine);
  struct Row {
    std::string file;
    Status status;
    std::size_t number;  // of the line found, or of the line at fault
  };
  const Row rows[] = {
      {line + "\n", Status::kOk, 1},
      {line + "\r\n", Status::kOk, 1},
      {line, Status::kOk, 1},
      {"\xEF\xBB\xBF" + line + "\n", Status::kOk, 1},
      {"\xEF\xBB\xBF" + line + "\r\n\r\n", Status::kOk, 1},
      {line + "\n\n\n", Status::kOk, 1},
      {line + "\r\n \t\r\n\t\n  ", Status::kOk, 1},
      {"\n" + line + "\n", Status::kBlankBefore, 1},
      {"  \r\n\n" + line, Status::kBlankBefore, 1},
      {line + " \n", Status::kBlankInLine, 1},
      {line + "\t", Status::kBlankInLine, 1},
      {" " + line, Status::kBlankInLine, 1},
      {line.substr(0, 9) + " " + line.substr(9) + "\n", Status::kBlankInLine, 1},
      {"# the database's password\n" + line + "\n", Status::kCommentLine, 1},
      {line + "\n# a comment after it\n", Status::kTwoLines, 2},
      {line + "\n" + line + "\n", Status::kTwoLines, 2},
      {line + "\n\n" + line + "\n", Status::kTwoLines, 3},
      // Both lines of pwscramble's output, kept in one file.
      {line + "\r\ntesting:  okay.\r\n", Status::kSelfTestLine, 2},
      {"", Status::kNoLine, 0},
      {"\n\r\n \n", Status::kNoLine, 0},
      {"\xEF\xBB\xBF", Status::kNoLine, 0},
      // A lone CR is no line end: the line holds it, and it does not decode.
      {line + "\r", Status::kOk, 1},
  };
  for (const Row& row : rows) {
    const FoundLine found = FindStored(row.file);
    EXPECT_EQ(found.status, row.status) << Visible(row.file);
    EXPECT_EQ(found.number, row.number) << Visible(row.file);
    if (row.status == Status::kOk) {
      EXPECT_TRUE(found.line.substr(0, kLine.size()) == kLine) << Visible(row.file);
      EXPECT_TRUE(found.line.size() == kLine.size() || found.line == line + "\r")
          << Visible(row.file);
    } else {
      EXPECT_TRUE(found.line.empty()) << Visible(row.file);
    }
  }
}

// The bound is on the whole file: blank lines after the line count too, and the reader that reads
// one byte more than the bound learns from this function that the file is too large.
TEST(StoredFile, TheBoundIsOnTheWholeFile) {
  std::string file = std::string(kLine) + "\n";
  file.resize(kMaxStoredFileSize, '\n');
  EXPECT_EQ(FindStored(file).status, Status::kOk);
  file += '\n';
  const FoundLine found = FindStored(file);
  EXPECT_EQ(found.status, Status::kFileTooLarge);
  EXPECT_EQ(found.number, 0u);
}

// Given one line, as the line programs read them, the rule tells whether it may be stored.
TEST(StoredFile, OneLineIsJudgedAsAFileOfItAlone) {
  EXPECT_EQ(FindStored(kLine).status, Status::kOk);
  EXPECT_EQ(FindStored("").status, Status::kNoLine);
  EXPECT_EQ(FindStored(" \t").status, Status::kNoLine);
  EXPECT_EQ(FindStored(std::string(kLine) + " ").status, Status::kBlankInLine);
  EXPECT_EQ(FindStored("#").status, Status::kCommentLine);
}

TEST(StoredFile, TheCFunctionTakesNullOnlyForNothingAndNamesEachFault) {
  std::size_t start = 7;
  std::size_t number = 7;
  EXPECT_EQ(pwscramble_find_stored(nullptr, 1, &start, &number), PWSCRAMBLE_ERROR_NULL);
  EXPECT_EQ(pwscramble_find_stored(nullptr, 0, nullptr, nullptr), PWSCRAMBLE_ERROR_NO_LINE);
  EXPECT_EQ(pwscramble_find_stored("\n123456789", 10, &start, &number),
            PWSCRAMBLE_ERROR_BLANK_BEFORE);
  EXPECT_EQ(pwscramble_find_stored("\xEF\xBB\xBF"
                                   "123456789\n",
                                   13, &start, &number),
            9);
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(number, 1u);
  for (int status = PWSCRAMBLE_ERROR_NO_LINE; status >= PWSCRAMBLE_ERROR_NOT_SEALED; --status)
    EXPECT_NE(std::string_view(pwscramble_strerror(status)), "unknown error") << status;
  EXPECT_EQ(std::string_view(pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_SEALED)),
            "damaged or not sealed");
}

}  // namespace
}  // namespace pwscramble
