// SPDX-License-Identifier: MIT
#include "memory_scan.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "process.h"

#ifndef PWSCRAMBLE_SUPPORT_SANITIZERS
#error "PWSCRAMBLE_SUPPORT_SANITIZERS must say whether the build is sanitized"
#endif

namespace pwscramble_e2e {

namespace {

// How long the program may take to reach its stop before the test gives up on it: a hang must
// fail the test, not stop the suite. Nothing is measured against it.
constexpr int kPatienceMs = 30000;

std::string ProcFile(pid_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

std::string RealPath(const std::string& path) {
  char* const real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  free(real);
  return result;
}

std::string Executable(pid_t pid) {
  char target[4096];
  const ssize_t n = readlink(ProcFile(pid, "exe").c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::optional<std::string> MemoryScanUnavailable() {
  if (PWSCRAMBLE_SUPPORT_SANITIZERS)
    return "a sanitized program's runtime traces the program itself at its end";
  if (geteuid() != 0) return "only root may read the memory of a process that is not dumpable";
  return std::nullopt;
}

MemoryScan::MemoryScan(pid_t pid, const std::string& program, StopAt stop)
    : pid_(pid), program_(RealPath(program)), stop_(stop) {
  // An exit stop is the last moment the process's memory is whole, whether it exits or a signal
  // ends it; EXITKILL ends the process with the test, rather than leave it stopped.
  const long options = PTRACE_O_TRACEEXIT | PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SEIZE, pid_, nullptr, options) != 0) {
    error_ = errno;
    return;
  }
  attached_ = true;
  // From the interrupt on, every system call stops the process on its way in, execve among them.
  if (stop_ == StopAt::kExecve && ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0) {
    error_ = errno;
    Detach();
  }
}

MemoryScan::~MemoryScan() {
  Detach();
}

void MemoryScan::Detach() {
  if (attached_) ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
  attached_ = false;
}

bool MemoryScan::RunToStop() {
  if (!attached_) {
    ADD_FAILURE() << "the process is not traced: " << strerror(error_);
    return false;
  }
  const enum __ptrace_request resume = stop_ == StopAt::kExecve ? PTRACE_SYSCALL : PTRACE_CONT;
  // A pause short beside a system call's stop, which comes at every call on the way to execve.
  constexpr long kPauseNs = 20000;
  for (long waited = 0; waited < kPatienceMs * (1000000 / kPauseNs);) {
    int status = 0;
    const pid_t changed = waitpid(pid_, &status, __WALL | WNOHANG);
    if (changed < 0 && errno == EINTR) continue;
    if (changed == 0) {
      const struct timespec pause = {0, kPauseNs};
      nanosleep(&pause, nullptr);
      ++waited;
      continue;
    }
    if (changed < 0 || !WIFSTOPPED(status)) {
      attached_ = false;
      ADD_FAILURE() << "the process ended before its stop, wait status " << status;
      return false;
    }
    const int event = status >> 16;
    int signal = 0;
    if (event == PTRACE_EVENT_EXIT) {
      if (stop_ == StopAt::kExit && Executable(pid_) == program_) return ReadRegions();
      ADD_FAILURE() << "the process ended before its stop";
      Detach();
      return false;
    }
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      struct __ptrace_syscall_info call = {};
      // The program's own start is an execve too, made by the test's child before it is the
      // program; only an execve of the program itself is the stop.
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof call, &call) > 0 &&
          call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_execve &&
          Executable(pid_) == program_)
        return ReadRegions();
    } else if (event == 0) {
      signal = WSTOPSIG(status);  // a signal on its way to the process, which must still get it
    }
    if (ptrace(resume, pid_, nullptr, signal) != 0) {
      ADD_FAILURE() << "resuming the process: " << strerror(errno);
      Detach();
      return false;
    }
  }
  ADD_FAILURE() << "the process did not come to its stop";
  kill(pid_, SIGKILL);
  Detach();
  return false;
}

bool MemoryScan::ReadRegions() {
  const Fd maps(open(ProcFile(pid_, "maps").c_str(), O_RDONLY | O_CLOEXEC));
  const Fd memory(open(ProcFile(pid_, "mem").c_str(), O_RDONLY | O_CLOEXEC));
  if (maps.get() < 0 || memory.get() < 0) {
    ADD_FAILURE() << "the process's memory cannot be opened: " << strerror(errno);
    Detach();
    return false;
  }
  std::istringstream lines(ReadAll(maps.get()));
  bool allRead = true;
  for (std::string line; std::getline(lines, line);) {
    unsigned long start = 0;
    unsigned long end = 0;
    char permissions[5] = {};
    int nameAt = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %n", &start, &end, permissions,
                    &nameAt) < 3 ||
        permissions[1] != 'w')
      continue;
    Region region = {line.substr(static_cast<std::size_t>(nameAt)), start,
                     std::string(end - start, '\0')};
    if (region.name.empty()) region.name = "anonymous";
    const ssize_t n =
        pread(memory.get(), region.bytes.data(), region.bytes.size(), static_cast<off_t>(start));
    if (n != static_cast<ssize_t>(region.bytes.size())) {
      ADD_FAILURE() << "reading " << line << ": " << (n < 0 ? strerror(errno) : "short read");
      allRead = false;
    }
    regions_.push_back(std::move(region));
  }
  Detach();
  return allRead && !regions_.empty();
}

std::vector<std::string> MemoryScan::Find(std::string_view needle, std::size_t window) const {
  std::vector<std::string> places;
  if (needle.size() < window) window = needle.size();
  for (const Region& region : regions_) {
    for (std::size_t part = 0; part + window <= needle.size(); ++part) {
      const std::size_t at = std::string_view(region.bytes).find(needle.substr(part, window));
      if (at == std::string_view::npos) continue;
      char place[32];
      std::snprintf(place, sizeof place, "+0x%zx", at);
      places.push_back(region.name + place);
      break;  // one place in a region tells enough
    }
  }
  return places;
}

MemoryScan::Remnant MemoryScan::LargestRemnant(std::string_view needle) const {
  // Runs this long are the needle's and not chance; a run of kAnchor finds where to look.
  constexpr std::size_t kRun = 4;
  constexpr std::size_t kAnchor = 8;
  Remnant largest;
  for (const Region& region : regions_) {
    const std::string_view bytes(region.bytes);
    for (std::size_t part = 0; part + kAnchor <= needle.size(); ++part) {
      const std::string_view anchor = needle.substr(part, kAnchor);
      for (std::size_t at = bytes.find(anchor); at != std::string_view::npos;
           at = bytes.find(anchor, at + 1)) {
        if (at < part) continue;
        const std::size_t start = at - part;  // where needle[0] would lie
        std::size_t inPlace = 0;
        for (std::size_t i = 0; i < needle.size() && start + i < bytes.size();) {
          std::size_t run = 0;
          while (i + run < needle.size() && start + i + run < bytes.size() &&
                 bytes[start + i + run] == needle[i + run])
            ++run;
          if (run >= kRun) inPlace += run;
          i += run > 0 ? run : 1;
        }
        if (inPlace <= largest.bytes) continue;
        char place[32];
        std::snprintf(place, sizeof place, "+0x%zx", start);
        largest = {inPlace, region.name + place};
      }
    }
  }
  return largest;
}

}  // namespace pwscramble_e2e
