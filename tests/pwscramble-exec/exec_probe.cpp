// SPDX-License-Identifier: MIT
// The COMMAND that pwscramble-exec's tests run: it reports on standard output what it received,
// one line an item, bytes outside printable ASCII as \xNN:
//   args A B ...           its arguments after its name
//   cmdline ...            its /proc/self/cmdline, each argument ended by \x00
//   env NAME=VALUE (N)     for --env NAME: the value and how many entries define NAME
//   env NAME unset
//   fd N=BYTES             for --fd N: everything read from descriptor N until its end
//   fd N closed
//   fds N N ...            for --fds: its open descriptors, in order
//   state                  for --state: SIGPIPE's disposition, whether the process is
//                          dumpable, its core size limits
// and then ends with --exit STATUS, or by --signal NUMBER.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "bytes.h"

extern char** environ;

namespace {

using pwscramble_e2e::Escaped;
using pwscramble_e2e::ReadAll;

void ReportEnvironment(const char* name) {
  const std::size_t length = std::strlen(name);
  int entries = 0;
  const char* value = nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      ++entries;
      value = *entry + length + 1;
    }
  }
  if (value == nullptr)
    std::printf("env %s unset\n", name);
  else
    std::printf("env %s=%s (%d)\n", name, Escaped(value).c_str(), entries);
}

void ReportHandle(int fd) {
  if (fcntl(fd, F_GETFD) < 0)
    std::printf("fd %d closed\n", fd);
  else
    std::printf("fd %d=%s\n", fd, Escaped(ReadAll(fd)).c_str());
}

void ReportHandles() {
  std::string line = "fds";
  if (DIR* const folder = opendir("/proc/self/fd")) {
    std::set<int> open;
    while (const dirent* entry = readdir(folder))
      if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
    // The listing's own descriptor is none that the probe was given.
    open.erase(dirfd(folder));
    closedir(folder);
    for (const int fd : open)
      line += " " + std::to_string(fd);
  }
  std::printf("%s\n", line.c_str());
}

void ReportState() {
  struct sigaction pipe = {};
  sigaction(SIGPIPE, nullptr, &pipe);
  struct rlimit core = {};
  getrlimit(RLIMIT_CORE, &core);
  std::printf("state sigpipe %s, dumpable %d, core %llu %llu\n",
              pipe.sa_handler == SIG_IGN ? "ignored" : "default", prctl(PR_GET_DUMPABLE),
              static_cast<unsigned long long>(core.rlim_cur),
              static_cast<unsigned long long>(core.rlim_max));
}

}  // namespace

int main(int argc, char** argv) {
  std::string args = "args";
  for (int i = 1; i < argc; ++i) {
    args += ' ';
    args += Escaped(argv[i]);
  }
  std::printf("%s\n", args.c_str());
  const int cmdline = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  std::printf("cmdline %s\n", Escaped(ReadAll(cmdline)).c_str());
  close(cmdline);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--state") {
      ReportState();
      continue;
    }
    if (option == "--fds") {
      ReportHandles();
      continue;
    }
    if (i + 1 == argc) break;
    const char* const value = argv[++i];
    if (option == "--env") ReportEnvironment(value);
    if (option == "--fd") ReportHandle(std::atoi(value));
    if (option == "--exit") status = std::atoi(value);
    if (option == "--signal") {
      std::fflush(stdout);
      signal(std::atoi(value), SIG_DFL);
      raise(std::atoi(value));
    }
  }
  return status;
}
