/* SPDX-License-Identifier: MIT */
/* Takes the system's random source away from the calling process, as on a kernel without
 * getrandom, so that the tests can see the library report it. C99 and C++; a test calls it in
 * a child process, which it ends with _exit. */
#ifndef PWSCRAMBLE_TESTS_SUPPORT_DENY_GETRANDOM_H
#define PWSCRAMBLE_TESTS_SUPPORT_DENY_GETRANDOM_H

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>

#define PWSCRAMBLE_TEST_CAN_DENY_GETRANDOM 1
#if defined(__x86_64__)
#define PWSCRAMBLE_TEST_AUDIT_ARCH AUDIT_ARCH_X86_64
#else
#define PWSCRAMBLE_TEST_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

/* Makes every later getrandom call of this process fail with ENOSYS; 0 when the system refuses
 * the filter or getrandom still gives bytes, 1 when it no longer does. */
static inline int DenyGetrandom(void) {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PWSCRAMBLE_TEST_AUDIT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program;
  char probe[8];
  program.len = (unsigned short)(sizeof filter / sizeof filter[0]);
  program.filter = filter;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 0;
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) return 0;
  return getrandom(probe, sizeof probe, 0) < 0;
}
#endif

#endif /* PWSCRAMBLE_TESTS_SUPPORT_DENY_GETRANDOM_H */
