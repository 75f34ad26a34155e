// SPDX-License-Identifier: MIT
// The bash completion of the three programs, sourced into a bash of its own and asked as bash
// asks it when Tab is pressed: the line up to the cursor, and the words it offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace pwscramble_e2e {
namespace {

constexpr const char* kScript = PWSCRAMBLE_COMPLETION_SCRIPT;
constexpr const char* kBin = PWSCRAMBLE_COMPLETION_BIN;

// Single-quoted for bash.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words the completion offers for line, the cursor at its end; its first word is the
// program, which is started by its path in the build.
std::string Offered(const std::string& program, const std::string& rest) {
  const std::string line = std::string(kBin) + "/" + program + " " + rest;
  const std::string script = "source " + Quoted(kScript) + " && COMP_LINE=" + Quoted(line) +
                             " && COMP_POINT=${#COMP_LINE} && COMP_WORDS=(" +
                             Quoted(std::string(kBin) + "/" + program) +
                             ") && COMP_CWORD=1 && _pwscramble && for word in \"${COMPREPLY[@]}\"; "
                             "do echo \"$word\"; done";
  const Outcome outcome = RunProgram("/bin/bash", {"--norc", "--noprofile", "-c", script});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  return outcome.out;
}

TEST(Completion, OffersWhatEachProgramTakes) {
  ScratchFolder folder;
  const std::string stored = folder.File("stored.txt", "");
  const std::string start = folder.path() + "/st";
  struct Case {
    const char* what;
    const char* program;
    std::string rest;
    std::string offered;
  };
  const Case cases[] = {
      {"an option", "pwscramble-encode", "--pr", "--prompt\n"},
      {"an option that takes a value", "pwscramble-encode", "--o", "--output=\n"},
      {"options of one start", "pwscramble-decode", "--ver", "--verify=\n--version\n"},
      {"every option", "pwscramble-decode", "--",
       "--check\n--sealed\n--verify=\n--password-fd=\n--help\n--version\n"},
      {"a file after =", "pwscramble-decode", "--verify=" + start, stored + "\n"},
      {"a file after -o", "pwscramble-encode", "-o " + start, stored + "\n"},
      {"a file operand", "pwscramble-encode", "--prompt " + start, stored + "\n"},
      {"exec's options", "pwscramble-exec", "--n", "--newline\n--no-newline\n"},
      {"the file of --env", "pwscramble-exec", "--env=PW=" + start, stored + "\n"},
      {"the file of --fd N=", "pwscramble-exec", "--fd 3=" + start, stored + "\n"},
      {"no file for a name", "pwscramble-exec", "--env=PW", ""},
      {"no file for a descriptor", "pwscramble-decode", "--password-fd=" + start, ""},
      {"the file of --stdin", "pwscramble-exec", "--stdin " + start, stored + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Offered(c.program, c.rest), c.offered);
  }
}

// After its options, pwscramble-exec runs a command: its name is completed as a command's.
TEST(Completion, ExecCompletesTheCommand) {
  for (const std::string rest : {"--env=PW=a ech", "--fd 3=a -- ech"}) {
    SCOPED_TRACE(rest);
    const std::string offered = Offered("pwscramble-exec", rest);
    EXPECT_NE(("\n" + offered).find("\necho\n"), std::string::npos) << offered;
  }
}

}  // namespace
}  // namespace pwscramble_e2e
