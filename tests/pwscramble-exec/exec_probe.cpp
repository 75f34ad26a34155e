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
//   file WHERE KIND MODE OWNER seals SEALS LINK path=BYTES [fd=BYTES]
//                          for --file PATH: WHERE is /proc/PID/fd/N when PATH is that of the
//                          probe's own pid and a descriptor N it inherited, else "path PATH";
//                          KIND, MODE (octal) and OWNER (owner-euid or owner-UID) what stat
//                          says; SEALS those of the file opened by PATH (shrink,grow,write,seal
//                          or none); LINK "memfd" for a memfd file, else "link TARGET"; then
//                          the bytes read through PATH and through the descriptor N
//                          (--file-env NAME: the same for the path in the variable NAME)
//   file-child BYTES       for --file-child PATH: the bytes a child with no descriptor but
//   file-child error TEXT  the standard ones reads through PATH, or why it could not
// and then ends with --exit STATUS, or by --signal NUMBER.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// The descriptor N of path when it is /proc/<the probe's pid>/fd/N, else -1.
int OwnDescriptorOf(const std::string& path) {
  const std::string prefix = "/proc/" + std::to_string(getpid()) + "/fd/";
  if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return -1;
  const std::string number = path.substr(prefix.size());
  if (number.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(number.c_str());
}

std::string SealsOf(int fd) {
  const int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0) return "unknown";
  std::string names;
  const struct {
    int seal;
    const char* name;
  } kSeals[] = {{F_SEAL_SHRINK, "shrink"},
                {F_SEAL_GROW, "grow"},
                {F_SEAL_WRITE, "write"},
                {F_SEAL_SEAL, "seal"}};
  for (const auto& s : kSeals)
    if ((seals & s.seal) != 0) names += (names.empty() ? "" : ",") + std::string(s.name);
  return names.empty() ? "none" : names;
}

void ReportFile(const std::string& path) {
  const int own = OwnDescriptorOf(path);
  const bool inherited = own >= 0 && fcntl(own, F_GETFD) >= 0;
  std::string report = inherited ? "file /proc/PID/fd/N" : "file path " + Escaped(path);
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    std::printf("%s missing\n", report.c_str());
    return;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  report += S_ISREG(info.st_mode) ? " regular " : " not-regular ";
  report += mode;
  report += info.st_uid == geteuid() ? " owner-euid" : " owner-" + std::to_string(info.st_uid);
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  report += " seals " + SealsOf(opened);
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  const std::string link = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
  report += link.rfind("/memfd:", 0) == 0 ? " memfd" : " link " + Escaped(link);
  report += " path=" + Escaped(ReadAll(opened));
  close(opened);
  if (inherited) report += " fd=" + Escaped(ReadAll(own));
  std::printf("%s\n", report.c_str());
}

void ReportFileInChild(const std::string& path) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    for (int fd = 3; fd < 1024; ++fd)
      close(fd);
    const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0)
      std::printf("file-child error %s\n", std::strerror(errno));
    else
      std::printf("file-child %s\n", Escaped(ReadAll(opened)).c_str());
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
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
    if (option == "--file") ReportFile(value);
    if (option == "--file-env") ReportFile(std::getenv(value) != nullptr ? std::getenv(value) : "");
    if (option == "--file-child") ReportFileInChild(value);
    if (option == "--exit") status = std::atoi(value);
    if (option == "--signal") {
      std::fflush(stdout);
      signal(std::atoi(value), SIG_DFL);
      raise(std::atoi(value));
    }
  }
  return status;
}
