// SPDX-License-Identifier: MIT
#include "posix_mock.h"

#include <bsd/readpassphrase.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <unistd.h>

namespace posix_mock {

// Each pointer starts at the system's call, so code that goes through it behaves normally until a
// test assigns a script. The leading :: is needed: without it the name would mean the pointer
// being defined. A function's address is a constant, so the pointers are set before any dynamic
// initializer runs.
ssize_t (*write)(int, const void*, size_t) = ::write;
ssize_t (*read)(int, void*, size_t) = ::read;
int (*open)(const char*, int, ...) = ::open;
int (*close)(int) = ::close;
int (*fstat)(int, struct stat*) = ::fstat;
// The pointer type does not carry noreturn, so a script may return to its caller.
void (*_exit)(int) = ::_exit;
int (*sigaction)(int, const struct sigaction*, struct sigaction*) = ::sigaction;
int (*sigemptyset)(sigset_t*) = ::sigemptyset;
int (*sigaltstack)(const stack_t*, stack_t*) = ::sigaltstack;
int (*raise)(int) = ::raise;
int (*clock_gettime)(clockid_t, struct timespec*) = ::clock_gettime;
char* (*strerror)(int) = ::strerror;
void* (*malloc)(size_t) = ::malloc;
void (*free)(void*) = ::free;
int (*isatty)(int) = ::isatty;
// The parameter keeps glibc's own type, an enum in C++ with GNU extensions, because a pointer to a
// function taking int would not match.
int (*setrlimit)(__rlimit_resource_t, const struct rlimit*) = ::setrlimit;
int (*prctl)(int, ...) = ::prctl;
ssize_t (*getrandom)(void*, size_t, unsigned) = ::getrandom;
char* (*readpassphrase)(const char*, char*, size_t, int) = ::readpassphrase;
int (*tcgetattr)(int, struct termios*) = ::tcgetattr;
int (*tcsetattr)(int, int, const struct termios*) = ::tcsetattr;
int (*getrlimit)(__rlimit_resource_t, struct rlimit*) = ::getrlimit;
int (*pipe2)(int[2], int) = ::pipe2;
int (*dup2)(int, int) = ::dup2;
int (*fcntl)(int, int, ...) = ::fcntl;
int (*execvpe)(const char*, char* const*, char* const*) = ::execvpe;
int (*lstat)(const char*, struct stat*) = ::lstat;
int (*mkostemp)(char*, int) = ::mkostemp;
int (*unlink)(const char*) = ::unlink;
int (*linkat)(int, const char*, int, const char*, int) = ::linkat;
int (*fchmod)(int, mode_t) = ::fchmod;
int (*fsync)(int) = ::fsync;
int (*rename)(const char*, const char*) = ::rename;
int (*stat)(const char*, struct stat*) = ::stat;
int (*fchown)(int, uid_t, gid_t) = ::fchown;
uid_t (*geteuid)() = ::geteuid;
int (*sigaddset)(sigset_t*, int) = ::sigaddset;
int (*sigprocmask)(int, const sigset_t*, sigset_t*) = ::sigprocmask;
int (*memfd_create)(const char*, unsigned) = ::memfd_create;
off_t (*lseek)(int, off_t, int) = ::lseek;
pid_t (*getpid)() = ::getpid;

// Resets the pointers alone; counters and lists that a script keeps are the test's to clear. A
// pointer added above needs its line here too, or one test's script stays in place for the next
// test in the process.
void RestoreAll() {
  write = ::write;
  read = ::read;
  open = ::open;
  close = ::close;
  fstat = ::fstat;
  _exit = ::_exit;
  sigaction = ::sigaction;
  sigemptyset = ::sigemptyset;
  sigaltstack = ::sigaltstack;
  raise = ::raise;
  clock_gettime = ::clock_gettime;
  strerror = ::strerror;
  malloc = ::malloc;
  free = ::free;
  isatty = ::isatty;
  setrlimit = ::setrlimit;
  prctl = ::prctl;
  getrandom = ::getrandom;
  readpassphrase = ::readpassphrase;
  tcgetattr = ::tcgetattr;
  tcsetattr = ::tcsetattr;
  getrlimit = ::getrlimit;
  pipe2 = ::pipe2;
  dup2 = ::dup2;
  fcntl = ::fcntl;
  execvpe = ::execvpe;
  lstat = ::lstat;
  mkostemp = ::mkostemp;
  unlink = ::unlink;
  linkat = ::linkat;
  fchmod = ::fchmod;
  fsync = ::fsync;
  rename = ::rename;
  stat = ::stat;
  fchown = ::fchown;
  geteuid = ::geteuid;
  sigaddset = ::sigaddset;
  sigprocmask = ::sigprocmask;
  memfd_create = ::memfd_create;
  lseek = ::lseek;
  getpid = ::getpid;
}

int OpenWithoutUnnamedFiles(const char* path, int flags, ...) {
  // O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask is compared: a plain O_DIRECTORY
  // open leaves a nonzero result that is not equal, and goes on to the system.
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // Variable arguments cannot be handed on as they are, so the mode is taken out and passed by
  // name.
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, int));
  va_end(rest);
  // The system's open by its full name: the pointer may hold this very function, and a call
  // through it would recurse without end.
  return ::open(path, flags, mode);
}

}  // namespace posix_mock
