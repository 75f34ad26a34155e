// SPDX-License-Identifier: MIT
// Starts up as the tool does, leaves some output in the channel's buffer and then causes the
// processor fault named by its argument, so that the fault handler can be watched from outside.
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tool/runtime.h"

namespace {

// Written without ending the statement, so it is still buffered when the fault comes.
constexpr char kBuffered[] = "buffered before the fault";

// The pointer is read through a volatile, so the compiler cannot see that it is null.
__attribute__((noinline)) int ReadNull() {
  int* volatile pointer = nullptr;
  return *pointer;
}

__attribute__((noinline)) int DivideByZero() {
  volatile int dividend = 1;
  volatile int divisor = 0;
  return dividend / divisor;
}

// Never equal to a depth, but the compiler cannot know that.
volatile int stopDepth = -1;

// Each frame keeps an array alive across the call, so the recursion cannot become a loop.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == stopDepth) return 0;
  return Recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void ExecuteIllegalInstruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("ud2");
#elif defined(__aarch64__)
  asm volatile("udf #0");
#else
  __builtin_trap();
#endif
}

// strlen faults inside the C library on a pointer it cannot read.
__attribute__((noinline)) int FaultInLibc() {
  const char* volatile pointer = reinterpret_cast<const char*>(16);
  return static_cast<int>(std::strlen(pointer));
}

// The signal named sent by this process to itself, the way another process would send it:
// kill (SI_USER), sigqueue (SI_QUEUE) or tgkill (SI_TKILL).
int SendSignal(const char* how, int signal) {
  // The default action of these signals dumps core; the test wants the status alone.
  const struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (std::strcmp(how, "kill") == 0) kill(getpid(), signal);
  if (std::strcmp(how, "sigqueue") == 0) sigqueue(getpid(), signal, sigval{});
  if (std::strcmp(how, "tgkill") == 0)
    syscall(SYS_tgkill, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), signal);
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  pwscramble::StartProcess(argc, argv, pwscramble::WriteSignals::kIgnored);
  pwscramble::OpenChannel(pwscramble::Output, pwscramble::kStandardOutput);
  if (!pwscramble::InstallFaultHandler()) return 2;
  pwscramble::WriteBytes(pwscramble::Output, kBuffered, sizeof kBuffered - 1);

  const char* kind = argc > 1 ? argv[1] : "";
  if (std::strcmp(kind, "null-read") == 0) return ReadNull();
  if (std::strcmp(kind, "divide-by-zero") == 0) return DivideByZero();
  if (std::strcmp(kind, "stack-overflow") == 0) return Recurse(0);
  if (std::strcmp(kind, "illegal-instruction") == 0) ExecuteIllegalInstruction();
  if (std::strcmp(kind, "libc-fault") == 0) return FaultInLibc();
  if (std::strcmp(kind, "send") == 0 && argc > 3) return SendSignal(argv[2], std::atoi(argv[3]));
  return 3;
}
