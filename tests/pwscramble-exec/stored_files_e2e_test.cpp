// SPDX-License-Identifier: MIT
// Every program that reads a stored password's file takes and refuses the same files: the shapes
// of the shared table (tests/support/stored_files.txt) run through pwscramble-exec,
// pwscramble-decode --verify and `pwscramble-decode < FILE`, each expecting the table's verdict
// with the library's message and the line it names. Then what the stored files' readers share:
// the warning of a file that others can read, sealed lines, and --verify's password from a
// descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "line_programs.h"
#include "process.h"
#include "pwscramble/pwscramble.h"
#include "terminal.h"

namespace pwscramble_e2e {
namespace {

constexpr const char* kExec = PWSCRAMBLE_STORED_E2E_EXEC;
constexpr const char* kDecoder = PWSCRAMBLE_STORED_E2E_DECODE;
constexpr const char* kProbe = PWSCRAMBLE_STORED_E2E_PROBE;
constexpr const char* kTable = PWSCRAMBLE_STORED_E2E_TABLE;

constexpr std::string_view kPassword = "correct horse";

std::string Sealed(std::string_view password, std::uint32_t seed = 3) {
  char text[PWSCRAMBLE_ENCODED_MAX];
  const int n = pwscramble_encode_seeded(password.data(), password.size(), seed, text, sizeof text);
  EXPECT_GT(n, 0);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

struct Shape {
  std::string name;
  std::string file;
  int verdict;  // PWSCRAMBLE_OK or the status that refuses it
  int line;
};

void PrintTo(const Shape& shape, std::ostream* os) {
  *os << shape.name;
}

int StatusNamed(const std::string& name) {
  static const struct {
    const char* name;
    int status;
  } kStatuses[] = {
      {"OK", PWSCRAMBLE_OK},
      {"ERROR_NO_LINE", PWSCRAMBLE_ERROR_NO_LINE},
      {"ERROR_SECOND_LINE", PWSCRAMBLE_ERROR_SECOND_LINE},
      {"ERROR_SELF_TEST_LINE", PWSCRAMBLE_ERROR_SELF_TEST_LINE},
      {"ERROR_BLANK_IN_LINE", PWSCRAMBLE_ERROR_BLANK_IN_LINE},
      {"ERROR_BLANK_BEFORE", PWSCRAMBLE_ERROR_BLANK_BEFORE},
      {"ERROR_COMMENT_LINE", PWSCRAMBLE_ERROR_COMMENT_LINE},
      {"ERROR_FILE_TOO_LARGE", PWSCRAMBLE_ERROR_FILE_TOO_LARGE},
      {"ERROR_NOT_SEALED", PWSCRAMBLE_ERROR_NOT_SEALED},
  };
  for (const auto& status : kStatuses)
    if (name == status.name) return status.status;
  ADD_FAILURE() << "no status " << name;
  return PWSCRAMBLE_OK;
}

// The table's bytes: \n \r \t \\ and \xHH escaped, {LINE} for the sealed line.
std::string Unescaped(const std::string& field, const std::string& line) {
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field.compare(i, 6, "{LINE}") == 0) {
      bytes += line;
      i += 5;
    } else if (field[i] != '\\' || i + 1 == field.size()) {
      bytes += field[i];
    } else {
      const char c = field[++i];
      if (c == 'x') {
        bytes += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
      }
    }
  }
  return bytes;
}

std::vector<Shape> Shapes() {
  std::ifstream table(kTable);
  EXPECT_TRUE(table) << kTable;
  std::vector<Shape> shapes;
  const std::string line = Sealed(kPassword);
  for (std::string row; std::getline(table, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');)
      fields.push_back(cell);
    // An empty file's field is empty: the tab after it is all there is.
    if (fields.size() != 4) {
      ADD_FAILURE() << "a row of " << fields.size() << " fields: " << row;
      continue;
    }
    shapes.push_back(
        {fields[0], Unescaped(fields[1], line), StatusNamed(fields[2]), std::stoi(fields[3])});
  }
  EXPECT_GE(shapes.size(), 10u);
  return shapes;
}

// "program: NAME:LINE: message" for the shape's refusal, "program: NAME: message" for line 0.
std::string Refusal(const std::string& program, const std::string& name, const Shape& shape) {
  return program + ": " + name + (shape.line == 0 ? "" : ":" + std::to_string(shape.line)) + ": " +
         pwscramble_strerror(shape.verdict) + "\n";
}

class StoredFileShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(StoredFileShapes, EveryReaderGivesTheTablesVerdict) {
  const Shape& shape = GetParam();
  ScratchFolder folder;
  const std::string path = folder.File("stored.txt", shape.file);
  const bool accepted = shape.verdict == PWSCRAMBLE_OK;
  {
    SCOPED_TRACE("pwscramble-exec");
    const Outcome run =
        RunWithInput(kExec, {"--env=PW=" + path, "--", kProbe, "--env", "PW"}, "", Sink::kFile);
    const std::string got = "\nenv PW=" + std::string(kPassword) + " (1)\n";
    EXPECT_EQ(run.out.size() >= got.size() &&
                  run.out.compare(run.out.size() - got.size(), got.size(), got) == 0,
              accepted)
        << run.out;
    EXPECT_EQ(run.err, accepted ? "" : Refusal("pwscramble-exec", path, shape));
    EXPECT_EQ(run.status, accepted ? 0 : 125);
  }
  {
    SCOPED_TRACE("pwscramble-decode --verify");
    const Outcome run = RunWithInput(kDecoder, {"--verify=" + path, "--password-fd=0"},
                                     std::string(kPassword) + "\n");
    EXPECT_EQ(run.out, accepted ? "password matches\n" : "");
    EXPECT_EQ(run.err, accepted ? "" : Refusal("pwscramble-decode", path, shape));
    EXPECT_EQ(run.status, accepted ? 0 : 2);
  }
  {
    SCOPED_TRACE("pwscramble-decode < FILE");
    const Outcome run = RunWithInput(kDecoder, {}, shape.file);
    if (shape.verdict == PWSCRAMBLE_ERROR_SECOND_LINE) {
      // Standard input holds many lines: the second is one more, and the first is the password.
      EXPECT_EQ(run.out.rfind(std::string(kPassword) + "\n", 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.err, accepted ? "" : Refusal("pwscramble-decode", "stdin", shape));
      EXPECT_EQ(run.status, accepted ? 0 : 1);
      if (accepted) {
        EXPECT_EQ(run.out, std::string(kPassword) + "\n");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredFileShapes, ::testing::ValuesIn(Shapes()),
                         [](const auto& param) { return param.param.name; });

// The three readers of a stored file, each run on the file at path with the options given before
// it; standard input holds the password for --verify.
struct Reader {
  const char* name;
  std::string program;  // as its messages start
  int refusedStatus;
};

const Reader kReaders[] = {{"pwscramble-exec", "pwscramble-exec", 125},
                           {"pwscramble-decode --verify", "pwscramble-decode", 2},
                           {"pwscramble-decode FILE", "pwscramble-decode", 1}};

Outcome RunReader(const Reader& reader, const std::string& path,
                  const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = options;
  const std::string which = reader.name;
  if (which == "pwscramble-exec") {
    args.insert(args.end(), {"--env=PW=" + path, "--", kProbe, "--env", "PW"});
    return RunWithInput(kExec, args, "");
  }
  if (which == "pwscramble-decode --verify")
    args.insert(args.end(), {"--verify=" + path, "--password-fd=0"});
  else
    args.push_back(path);
  return RunWithInput(kDecoder, args, std::string(kPassword) + "\n");
}

// A stored file that others can read, or its group write, is warned of once, naming its mode and
// the chmod that fixes it; the run goes on. A group that reads it passes.
TEST(StoredFilePermissions, AFileOthersCanReadIsWarnedOf) {
  ScratchFolder folder;
  const struct {
    mode_t mode;
    const char* warning;  // after "warning: FILE: mode "; nullptr: none
  } cases[] = {
      {0600, nullptr},
      {0640, nullptr},
      {0644, "0644 lets others read it; chmod o-rwx "},
      {0666, "0666 lets others read and write it, and its group write it; chmod o-rwx,g-w "},
      {0620, "0620 lets its group write it; chmod g-w "},
  };
  for (const auto& c : cases) {
    const std::string path = folder.File("stored.txt", Sealed(kPassword) + "\n");
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.name) + " on mode " + std::to_string(c.mode));
      const Outcome run = RunReader(reader, path);
      std::string warning;
      if (c.warning != nullptr) {
        warning = reader.program;
        warning += ": warning: " + path;
        warning += ": mode ";
        warning += c.warning + path;
        warning += '\n';
      }
      EXPECT_EQ(run.err, warning);
      EXPECT_EQ(run.status, 0);
    }
  }
  // Standard input is never checked, whatever file it is.
  const std::string path = folder.File("stored.txt", Sealed(kPassword) + "\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // One file given to two options is warned of once.
  const Outcome twice =
      RunWithInput(kExec, {"--env=PW=" + path, "--fd=3=" + path, "--", kProbe, "--env", "PW"}, "");
  EXPECT_EQ(twice.err, "pwscramble-exec: warning: " + path +
                           ": mode 0644 lets others read it; chmod o-rwx " + path + "\n");
  EXPECT_EQ(twice.status, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kDecoder},
        std::vector<std::string>{kExec, "--env=PW=-", kProbe}}) {
    SCOPED_TRACE(args[0]);
    const Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const Outcome run = RunWithStdinFd(args[0], {args.begin() + 1, args.end()}, in.get());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

// With --sealed every reader refuses a line whose seal does not hold, as damaged or not sealed;
// without it, such a line is taken as before. A sealed line passes either way.
TEST(StoredFileSeal, SealedRefusesALineWhoseSealDoesNotHold) {
  ScratchFolder folder;
  const std::string sealed = folder.File("sealed.txt", Sealed(kPassword) + "\n");
  const std::string unsealed = folder.File("unsealed.txt", Unsealed(Sealed(kPassword)) + "\n");
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    for (const auto& options : {std::vector<std::string>{}, std::vector<std::string>{"--sealed"}}) {
      const Outcome run = RunReader(reader, sealed, options);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.status, 0);
    }
    const Outcome loose = RunReader(reader, unsealed);
    EXPECT_EQ(loose.err, "");
    EXPECT_EQ(loose.status, 0);
    const Outcome refused = RunReader(reader, unsealed, {"--sealed"});
    EXPECT_EQ(refused.err, reader.program + ": " + unsealed +
                               ":1: " + pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_SEALED) + "\n");
    EXPECT_EQ(refused.status, reader.refusedStatus);
  }
}

// --verify --password-fd=N takes the password from descriptor N, one line without its line end,
// and writes no prompt anywhere: not on the terminal, which it never opens.
TEST(VerifyFromDescriptor, ComparesOneLineWithoutAPrompt) {
  ScratchFolder folder;
  const std::string stored = folder.File("stored.txt", Sealed(kPassword) + "\n");
  const std::string differs = "pwscramble-decode: " + stored + ": password does not match\n";
  const struct {
    const char* what;
    std::string input;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"same", "correct horse\n", "password matches\n", "", 0},
      {"same with CR LF", "correct horse\r\n", "password matches\n", "", 0},
      {"same without a line end", "correct horse", "password matches\n", "", 0},
      {"only the first line", "correct horse\nmore\n", "password matches\n", "", 0},
      {"different", "correct horse!\n", "", differs, 1},
      {"a CR kept without its LF", "correct horse\r", "", differs, 1},
      {"longer than any password", std::string(5000, 'c') + "\n", "", differs, 1},
      {"blank", "\n", "", "pwscramble-decode: blank password\n", 1},
      {"none", "", "",
       "pwscramble-decode: no password to read on the descriptor of --password-fd\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Fd in = ScratchFileWith(c.input);
    TerminalJob job(kDecoder, {"--verify=" + stored, "--password-fd=0"}, in.get());
    EXPECT_EQ(EndOf(job), c.status);
    EXPECT_EQ(job.Screen(), "");
    EXPECT_EQ(job.Output(), c.out);
    EXPECT_EQ(job.Errors(), c.err);
  }
  // Another descriptor than standard input, and one that is not open.
  const Outcome closed = RunWithInput(kDecoder, {"--verify=" + stored, "--password-fd=9"}, "");
  EXPECT_EQ(closed.err, "pwscramble-decode: cannot read the password: Bad file descriptor\n");
  EXPECT_EQ(closed.status, 2);
}

}  // namespace
}  // namespace pwscramble_e2e
