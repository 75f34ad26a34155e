// SPDX-License-Identifier: MIT
// Processor faults as POSIX signals, handled on an alternate stack (Linux first).
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include "codec/format.h"
#include "platform/platform.h"
#include "platform/posix_call.h"

namespace pwscramble {

namespace {

constinit FaultHandler faultHandler = nullptr;

// The handler runs here, so that a stack overflow can still be reported.
alignas(16) constinit unsigned char alternateStack[64 * 1024];

// Linux keeps a guard gap of this size (stack_guard_gap, 256 pages) below a growing stack.
constexpr std::uintptr_t kStackGuardGap = 1024 * 1024;

// value with the hexadecimal digit c appended; the system writes only digits in these fields.
template <typename Number>
Number WithHexDigit(Number value, char c) noexcept {
  const int digit = codec::HexDigitValue(static_cast<unsigned char>(c));
  return static_cast<Number>(value * 16 + static_cast<Number>(digit < 0 ? 0 : digit));
}

// One line of /proc/self/maps: "start-end perms offset major:minor inode   path".
struct MapsLine {
  std::uintptr_t start;
  std::uintptr_t end;
  std::uint64_t offset;
  std::uint64_t device;
  std::uint64_t inode;
  bool stack;  // the path is "[stack]", the main thread's stack
};

constexpr char kStackTag[] = "[stack]";
constexpr std::size_t kStackTagLength = sizeof kStackTag - 1;

// Reads a line character by character, so that a line may span two reads.
struct MapsLineParser {
  MapsLine line;
  std::uint64_t major;
  int field;
  std::size_t pathLength;
  bool pathIsStack;
};

void Restart(MapsLineParser& parser) noexcept {
  parser = {};
  parser.pathIsStack = true;
}

// Takes the next character; true when it ended a line, which parser.line then holds.
bool Take(MapsLineParser& parser, char c) noexcept {
  MapsLine& line = parser.line;
  if (c == '\n') {
    line.stack = parser.pathIsStack && parser.pathLength == kStackTagLength;
    line.device |= parser.major << 32;
    return true;
  }
  const bool blank = c == ' ';
  switch (parser.field) {
    case 0:
      if (c == '-')
        ++parser.field;
      else
        line.start = WithHexDigit(line.start, c);
      break;
    case 1:
      if (blank)
        ++parser.field;
      else
        line.end = WithHexDigit(line.end, c);
      break;
    case 2:
      if (blank) ++parser.field;
      break;
    case 3:
      if (blank)
        ++parser.field;
      else
        line.offset = WithHexDigit(line.offset, c);
      break;
    case 4:
      if (c == ':')
        ++parser.field;
      else
        parser.major = WithHexDigit(parser.major, c);
      break;
    case 5:
      if (blank)
        ++parser.field;
      else
        line.device = WithHexDigit(line.device, c);
      break;
    case 6:
      if (blank)
        ++parser.field;
      else
        line.inode = line.inode * 10 + static_cast<std::uint64_t>(c - '0');
      break;
    default:
      if (blank && parser.pathLength == 0) break;  // the padding before the path
      parser.pathIsStack = parser.pathIsStack && parser.pathLength < kStackTagLength &&
                           c == kStackTag[parser.pathLength];
      ++parser.pathLength;
      break;
  }
  return false;
}

// Calls found(line) for each line of /proc/self/maps until it returns true. Uses only open, read
// and close, so it is safe in a signal handler.
template <typename Found>
void ScanMaps(Found found) noexcept {
  const int fd = PWSCRAMBLE_POSIX_CALL(open)("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char chunk[1024];
  MapsLineParser parser;
  Restart(parser);
  bool done = false;
  ssize_t n;
  while (!done && (n = PWSCRAMBLE_POSIX_CALL(read)(fd, chunk, sizeof chunk)) > 0) {
    for (ssize_t i = 0; i < n && !done; ++i) {
      if (!Take(parser, chunk[i])) continue;
      done = found(parser.line);
      Restart(parser);
    }
  }
  PWSCRAMBLE_POSIX_CALL(close)(fd);
}

bool InStackGuardZone(std::uintptr_t address) noexcept {
  std::uintptr_t start = 0;
  ScanMaps([&start](const MapsLine& line) noexcept {
    if (line.stack) start = line.start;
    return line.stack;
  });
  return start != 0 && address < start && start - address <= kStackGuardGap;
}

std::uintptr_t FaultingInstruction(const void* context) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

FaultKind Classify(int signal, const siginfo_t& info) noexcept {
  switch (signal) {
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV:
          return FaultKind::kIntegerDivide;
        case FPE_FLTDIV:
          return FaultKind::kFloatDivide;
        case FPE_FLTSUB:
          return FaultKind::kFloatSubscript;
        case FPE_FLTOVF:
          return FaultKind::kFloatOverflow;
        case FPE_FLTUND:
          return FaultKind::kFloatUnderflow;
        case FPE_FLTINV:
          return FaultKind::kFloatInvalid;
        case FPE_FLTRES:
          return FaultKind::kFloatInexact;
        case FPE_INTOVF:
          return FaultKind::kIntegerOverflow;
        default:
          return FaultKind::kOther;
      }
    case SIGSEGV:
      return InStackGuardZone(reinterpret_cast<std::uintptr_t>(info.si_addr))
                 ? FaultKind::kStackOverflow
                 : FaultKind::kAccessViolation;
    case SIGBUS:
      return FaultKind::kAccessViolation;
    default:
      return FaultKind::kOther;
  }
}

void OnFault(int signal, siginfo_t* info, void* context) {
  // kill, sigqueue and tgkill mark their signals with a code of 0 or below: another process sent
  // it, no instruction faulted, so it ends the process the way any other signal from outside
  // does. The signal is blocked while this runs and arrives again when the handler returns.
  if (info->si_code <= 0) {
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    PWSCRAMBLE_POSIX_CALL(sigemptyset)(&standard.sa_mask);
    PWSCRAMBLE_POSIX_CALL(sigaction)(signal, &standard, nullptr);
    PWSCRAMBLE_POSIX_CALL(raise)(signal);
    return;
  }
  FaultReport report;
  report.kind = Classify(signal, *info);
  report.instruction = FaultingInstruction(context);
  report.code = (static_cast<std::uint32_t>(signal) << 16) |
                (static_cast<std::uint32_t>(info->si_code) & 0xFFFFu);
  faultHandler(report);
  PWSCRAMBLE_POSIX_CALL(_exit)
  (128 + signal);  // the handler never returns; this guards one that does
}

}  // namespace

MappedPlace FindMappedPlace(std::uintptr_t address) noexcept {
  MappedPlace place = {};
  ScanMaps([&place, address](const MapsLine& line) noexcept {
    if (address < line.start || address >= line.end) return false;
    // Inode 0 is memory that no file backs (the heap, a stack, anonymous mappings).
    if (line.inode != 0)
      place = {true, line.offset + (address - line.start), line.device, line.inode};
    return true;
  });
  return place;
}

bool CatchProcessorFaults(FaultHandler handler) noexcept {
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  if (PWSCRAMBLE_POSIX_CALL(sigaltstack)(&stack, nullptr) != 0) return false;

  faultHandler = handler;
  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  // SA_RESETHAND: a fault inside the handler itself ends the process the default way.
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  PWSCRAMBLE_POSIX_CALL(sigemptyset)(&action.sa_mask);
  bool ok = true;
  static constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  for (const int signal : kFaultSignals)
    ok = PWSCRAMBLE_POSIX_CALL(sigaction)(signal, &action, nullptr) == 0 && ok;
  return ok;
}

}  // namespace pwscramble
