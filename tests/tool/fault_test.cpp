// SPDX-License-Identifier: MIT
// Processor faults in a process set up as the tool sets itself up: the buffered output still
// reaches standard output, then the report line with the fault code.
#include <signal.h>

#include <string>

#include "e2e_support.h"

namespace pwscramble_e2e {
namespace {

constexpr const char* kFaultProbe = PWSCRAMBLE_E2E_FAULT_PROBE;

struct FaultCase {
  const char* kind;  // the probe's argument
  int number;
  std::uint32_t faultCode;  // signal number << 16 | signal code
  // Which instruction of the recursion meets the end of the stack depends on where the stack
  // starts, and randomisation moves that.
  bool sameInstructionEveryRun;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.kind;
}

class ProcessorFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ProcessorFaultTest, ReportsTheFaultingInstruction) {
  // The sanitizers install their own handlers for these signals and report the faults first.
  if (kSanitizers) GTEST_SKIP() << "the sanitizers handle processor faults in this build";
  const FaultCase& c = GetParam();
  const Outcome first = RunProgram(kFaultProbe, {c.kind});
  const std::optional<std::uint32_t> address = ReportAddress(first.err);
  ASSERT_TRUE(address) << Escaped(first.err) << " status " << first.status;
  EXPECT_EQ(first.err, ReportLine(c.number, *address, c.faultCode)) << Escaped(first.err);
  EXPECT_EQ(first.out, "buffered before the fault");
  EXPECT_EQ(first.status, c.number);

  if (c.sameInstructionEveryRun) {
    const Outcome second = RunProgram(kFaultProbe, {c.kind});
    EXPECT_EQ(ReportAddress(second.err), address) << Escaped(second.err);
  }

  if (!kHasLineInfo) return;
  const std::optional<std::string> source = SourceOf(kFaultProbe, *address);
  if (!source) GTEST_SKIP() << "addr2line is not available";
  EXPECT_NE(source->find("tests/tool/fault_probe.cpp:"), std::string::npos) << *source;
}

// Linux reports a null read and a stack overflow as SIGSEGV (11) with SEGV_MAPERR (1), an
// integer division by zero as SIGFPE (8) with FPE_INTDIV (1), and ud2 as SIGILL (4) with
// ILL_ILLOPN (2); aarch64's udf gives ILL_ILLOPC (1), and it has no division fault at all.
constexpr FaultCase kFaults[] = {
    {"null-read", 216, 0x000B0001, true},
#if defined(__x86_64__) || defined(__i386__)
    {"divide-by-zero", 200, 0x00080001, true},
    {"illegal-instruction", 217, 0x00040002, true},
#elif defined(__aarch64__)
    {"illegal-instruction", 217, 0x00040001, true},
#endif
    {"stack-overflow", 202, 0x000B0001, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, ProcessorFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& p) {
                           std::string name;
                           for (const char* c = p.param.kind; *c != '\0'; ++c)
                             if (*c != '-') name.push_back(*c);
                           return name;
                         });

// A fault signal that a process sends is no processor fault: the process ends by the signal, as
// by any other signal from outside, with no report and nothing flushed.
struct SentSignal {
  const char* how;
  int signal;
};

TEST(SentFaultSignal, EndsTheProcessByTheSignal) {
  if (kSanitizers) GTEST_SKIP() << "the sanitizers handle these signals in this build";
  const SentSignal cases[] = {{"kill", SIGSEGV},
                              {"sigqueue", SIGBUS},
                              {"tgkill", SIGFPE},
                              {"kill", SIGILL},
                              {"sigqueue", SIGSEGV}};
  for (const SentSignal& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.signal));
    const Outcome outcome = RunProgram(kFaultProbe, {"send", c.how, std::to_string(c.signal)});
    EXPECT_EQ(outcome.status, 1000 + c.signal);
    EXPECT_EQ(outcome.err, "") << Escaped(outcome.err);
    EXPECT_EQ(outcome.out, "");
  }
}

// A fault inside the C library is named by its offset into the library's file, the same on
// every run wherever the library is loaded.
TEST(FaultOutsideTheExecutable, IsNamedByTheOffsetIntoItsFile) {
  if (kSanitizers) GTEST_SKIP() << "the sanitizers handle processor faults in this build";
  const Outcome first = RunProgram(kFaultProbe, {"libc-fault"});
  const std::optional<std::uint32_t> address = ReportAddress(first.err);
  ASSERT_TRUE(address) << Escaped(first.err) << " status " << first.status;
  EXPECT_EQ(first.err, ReportLine(216, *address, 0x000B0001)) << Escaped(first.err);
  EXPECT_EQ(first.out, "buffered before the fault");
  EXPECT_EQ(first.status, 216);
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(ReportAddress(RunProgram(kFaultProbe, {"libc-fault"}).err), address);
}

}  // namespace
}  // namespace pwscramble_e2e
