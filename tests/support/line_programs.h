// SPDX-License-Identifier: MIT
// What the end-to-end suites of the two line programs, pwscramble-encode and pwscramble-decode,
// share: test data and the cases of a failed write, which both must report the same way.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_LINE_PROGRAMS_H
#define PWSCRAMBLE_TESTS_SUPPORT_LINE_PROGRAMS_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace pwscramble_e2e {

// Every byte value but LF, 254 bytes: the longest password there is.
std::string AllBytesButLineFeed();

// A failed write to standard output, and the system's error that the report names.
struct WriteFailureCase {
  const char* name;
  Sink sink;
  int error;
  std::vector<std::string> args;
};

inline void PrintTo(const WriteFailureCase& c, std::ostream* os) {
  *os << c.name;
}

// Failing standard outputs for the lines, --help and --version.
std::vector<WriteFailureCase> WriteFailureCases();

// The cases of WriteFailureCases that write lines, not help or version.
std::vector<WriteFailureCase> LineWriteFailureCases();

// Runs the line program (its name is the diagnostics' prefix) on input as c says and expects
// exactly one report of the failed write on standard error and the exit status 2.
void ExpectWriteErrorReported(const std::string& program, std::string_view name,
                              const WriteFailureCase& c, std::string_view input);

// Runs the line program on input as c says, where input ends with refused lines that each add a
// report and an empty output line, and expects the run to end at the failed write: the report
// of the write error last, with the status 2, after some of the refused lines' reports but
// fewer than half of them, the others never read.
void ExpectLinesEndAtFailedWrite(const std::string& program, std::string_view name,
                                 const WriteFailureCase& c, std::string_view input, int refused);

// What --version prints: the program's name and version, then the GNU tools' lines.
std::string VersionText(std::string_view program, std::string_view version);

// The usage hint after a usage error.
std::string UsageHint(std::string_view program);

// A case of a program's command line: its arguments, what it must print and its status.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::string outStart;  // the start of standard output; all of it when wholeOut
  bool wholeOut;
  std::string err;
  int status;
};

inline void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs the line program with c's arguments and input on standard input and checks the outcome.
void ExpectOptionOutcome(const std::string& program, const OptionCase& c, std::string_view input);

// Runs the line program on input with standard output on a pipe that nobody reads: with SIGPIPE
// at its default action the signal ends it and nothing is reported.
void ExpectClosedPipeEndsQuietly(const std::string& program, std::string_view input);

// The sealed line with its first mask digit of a body triple changed: it decodes as before and is
// still in the encoder's form, as a line of an encoder that draws its mask digits may be, but its
// seal does not hold.
std::string Unsealed(const std::string& sealed);

// Whether a limit of the address space leaves the programs room to run: not under a sanitizer,
// which reserves far more address space than any limit that shows a program's memory.
bool AddressSpaceLimitFits();

// Runs the line program on one line of 64 MiB of zero bytes (from a sparse file), then tail, in
// an address space of 32 MiB: the line must never be held whole.
Outcome RunWithLongLineInSmallMemory(const std::string& program, std::string_view tail);

// Runs the line program with standard input on /dev/zero, one line that never ends, and returns
// what it writes on standard error up to the end of its first line; the program is then ended
// with SIGTERM. An alarm ends a program that never writes.
std::string FirstReportOnEndlessLine(const std::string& program);

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_SUPPORT_LINE_PROGRAMS_H
