// SPDX-License-Identifier: MIT
// The system calls of the platform layer as function pointers, which default to the real calls
// and which a test may point at a script of its own. The tests' build of the platform sources
// includes this header before anything else (the compiler's -include), so the seam of
// src/platform/posix_call.h calls these instead of the system.
#ifndef PWSCRAMBLE_TESTS_PLATFORM_POSIX_MOCK_H
#define PWSCRAMBLE_TESTS_PLATFORM_POSIX_MOCK_H

#define PWSCRAMBLE_POSIX_CALL(name) ::posix_mock::name

#include <signal.h>
#include <stddef.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

namespace posix_mock {

extern ssize_t (*write)(int fd, const void* bytes, size_t count);
extern ssize_t (*read)(int fd, void* bytes, size_t count);
extern int (*open)(const char* path, int flags, ...);
extern int (*close)(int fd);
extern int (*fstat)(int fd, struct stat* info);
extern void (*_exit)(int status);
extern int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* old);
extern int (*sigemptyset)(sigset_t* set);
extern int (*sigaltstack)(const stack_t* stack, stack_t* old);
extern int (*raise)(int signal);
extern int (*clock_gettime)(clockid_t clock, struct timespec* now);
extern char* (*strerror)(int error);
extern void* (*malloc)(size_t count);
extern void (*free)(void* memory);
extern int (*isatty)(int fd);
extern int (*setrlimit)(__rlimit_resource_t resource, const struct rlimit* limit);
extern int (*prctl)(int option, ...);
extern ssize_t (*getrandom)(void* bytes, size_t count, unsigned flags);
extern char* (*readpassphrase)(const char* prompt, char* bytes, size_t size, int flags);
extern int (*tcgetattr)(int fd, struct termios* settings);
extern int (*tcsetattr)(int fd, int when, const struct termios* settings);
extern int (*getrlimit)(__rlimit_resource_t resource, struct rlimit* limit);
extern int (*pipe2)(int ends[2], int flags);
extern int (*dup2)(int from, int to);
extern int (*fcntl)(int fd, int command, ...);
extern int (*execvpe)(const char* file, char* const* arguments, char* const* environment);
extern int (*lstat)(const char* path, struct stat* info);
extern int (*mkostemp)(char* pattern, int flags);
extern int (*unlink)(const char* path);
extern int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
extern int (*fchmod)(int fd, mode_t mode);
extern int (*fsync)(int fd);
extern int (*rename)(const char* from, const char* to);
extern int (*stat)(const char* path, struct stat* info);
extern int (*fchown)(int fd, uid_t owner, gid_t group);
extern uid_t (*geteuid)();
extern int (*sigaddset)(sigset_t* set, int signal);
extern int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);
extern int (*memfd_create)(const char* name, unsigned flags);
extern off_t (*lseek)(int fd, off_t offset, int whence);
extern pid_t (*getpid)();

// Points every call back at the system's.
void RestoreAll();

// An open for a file system without unnamed files: O_TMPFILE fails with EOPNOTSUPP, and every
// other open is the system's.
int OpenWithoutUnnamedFiles(const char* path, int flags, ...);

}  // namespace posix_mock

#endif  // PWSCRAMBLE_TESTS_PLATFORM_POSIX_MOCK_H
