// Processor faults as POSIX signals, handled on an alternate stack (Linux first).
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/platform.h"

namespace pwscramble {

namespace {

constinit ExceptionHandler faultHandler = nullptr;

// The handler runs here, so that a stack overflow can still be reported.
alignas(16) constinit unsigned char alternateStack[64 * 1024];

// Linux keeps a guard gap of this size (stack_guard_gap, 256 pages) below a growing stack.
constexpr std::uintptr_t kStackGuardGap = 1024 * 1024;

int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The lowest address of the main thread's stack mapping, read from /proc/self/maps, or 0 when it
// cannot be read. Uses only open, read and close, so it is safe in a signal handler.
std::uintptr_t MainStackStart() noexcept {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  static constexpr char kTag[] = "[stack]";
  constexpr std::size_t kTagLength = sizeof kTag - 1;
  char chunk[1024];
  char tail[kTagLength] = {};  // the last characters of the current line
  std::size_t tailLength = 0;
  std::uintptr_t lineStart = 0;
  bool inAddress = true;
  std::uintptr_t found = 0;
  ssize_t n;
  while (found == 0 && (n = read(fd, chunk, sizeof chunk)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      const char c = chunk[i];
      if (c == '\n') {
        bool tagged = tailLength == kTagLength;
        for (std::size_t k = 0; tagged && k < kTagLength; ++k)
          tagged = tail[k] == kTag[k];
        if (tagged) {
          found = lineStart;
          break;
        }
        lineStart = 0;
        inAddress = true;
        tailLength = 0;
        continue;
      }
      if (inAddress) {
        const int v = HexDigitValue(c);
        if (v >= 0)
          lineStart = lineStart * 16 + static_cast<std::uintptr_t>(v);
        else
          inAddress = false;
      }
      if (tailLength < kTagLength) {
        tail[tailLength++] = c;
      } else {
        for (std::size_t k = 1; k < kTagLength; ++k)
          tail[k - 1] = tail[k];
        tail[kTagLength - 1] = c;
      }
    }
  }
  close(fd);
  return found;
}

bool InStackGuardZone(std::uintptr_t address) noexcept {
  const std::uintptr_t start = MainStackStart();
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
  FaultReport report;
  report.kind = Classify(signal, *info);
  report.instruction = FaultingInstruction(context);
  report.code = (static_cast<std::uint32_t>(signal) << 16) |
                (static_cast<std::uint32_t>(info->si_code) & 0xFFFFu);
  faultHandler(report);
  _exit(128 + signal);  // the handler never returns; this only guards against one that does
}

}  // namespace

bool DosSetExceptionHandler(ExceptionHandler handler) noexcept {
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  if (sigaltstack(&stack, nullptr) != 0) return false;

  faultHandler = handler;
  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  // SA_RESETHAND: a fault inside the handler itself ends the process the default way.
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  bool ok = true;
  static constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  for (const int signal : kFaultSignals)
    ok = sigaction(signal, &action, nullptr) == 0 && ok;
  return ok;
}

}  // namespace pwscramble
