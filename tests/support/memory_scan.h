// SPDX-License-Identifier: MIT
// What a running program holds in its writable memory at the moment it ends or replaces itself,
// read by the test, which traces it from outside: nothing of the test runs inside the program,
// so nothing of the test's own overwrites what the program left behind. The programs are not
// dumpable, so only a tracer with the privilege to trace any process (root) may read them.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_MEMORY_SCAN_H
#define PWSCRAMBLE_TESTS_SUPPORT_MEMORY_SCAN_H

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pwscramble_e2e {

// Why memory cannot be scanned here, or nullopt when it can: a sanitized build, whose runtime
// traces the program itself at its end and keeps copies of its own, or a test without root.
std::optional<std::string> MemoryScanUnavailable();

enum class StopAt {
  kExit,    // the process ends, by exit or by a signal, its memory still in place
  kExecve,  // the process enters execve, its memory about to be replaced
};

class MemoryScan {
 public:
  // Traces pid from now on; pid runs program, or is about to exec it. error() is the errno of a
  // failed attach, else 0. The process may be anywhere before it could reach the stop.
  MemoryScan(pid_t pid, const std::string& program, StopAt stop);
  // Lets the process go on untraced, if it is still traced.
  ~MemoryScan();
  MemoryScan(const MemoryScan&) = delete;
  MemoryScan& operator=(const MemoryScan&) = delete;

  int error() const { return error_; }

  // Lets the process run until program reaches the stop, reads every writable mapping, and lets
  // it go on untraced. False (with a test failure) when it ended first or did not come to it.
  bool RunToStop();

  // Where window bytes in a row of needle lie in the memory read, as "[stack]+0x1f40"; empty
  // when no part of needle that long is there.
  std::vector<std::string> Find(std::string_view needle, std::size_t window) const;

  // The most bytes of needle that lie anywhere at their places relative to each other, in runs
  // of four or more, as what is left of a buffer that held needle and was partly overwritten
  // since; and where the buffer's start would be.
  struct Remnant {
    std::size_t bytes = 0;
    std::string place;
  };
  Remnant LargestRemnant(std::string_view needle) const;

 private:
  struct Region {
    std::string name;
    unsigned long start;
    std::string bytes;
  };
  bool ReadRegions();
  void Detach();

  pid_t pid_;
  std::string program_;
  StopAt stop_;
  int error_ = 0;
  bool attached_ = false;
  std::vector<Region> regions_;
};

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_SUPPORT_MEMORY_SCAN_H
