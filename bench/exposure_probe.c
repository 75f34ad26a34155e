/* SPDX-License-Identifier: MIT */
/* How long a password given to pwscramble on its command line can be read by another process:
 * starts the tool RUNS times and, from the moment each one is forked, reads its
 * /proc/PID/cmdline in a tight loop until the argument shows as 'x's or the process is gone.
 * Prints in how many runs the password was read, and for how long (from the first read that
 * showed it to the first that showed it overwritten).
 *
 *   exposure_probe PWSCRAMBLE [RUNS]
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char kPassword[] = "correct-horse-battery";

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The process's second argument as it reads now: 1 the password, 2 overwritten, 0 other. */
static int ArgumentState(const char* path, size_t* length) {
  char buffer[4096];
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  const size_t first = strlen(buffer);
  if ((size_t)n <= first + 1) return 0;
  const char* argument = buffer + first + 1;
  *length = strlen(argument);
  if (strcmp(argument, kPassword) == 0) return 1;
  return *length > 0 && strspn(argument, "x") == *length ? 2 : 0;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: exposure_probe PWSCRAMBLE [RUNS]\n", stderr);
    return 2;
  }
  const int runs = argc > 2 ? atoi(argv[2]) : 300;
  double* spans = calloc((size_t)runs, sizeof *spans);
  int seen = 0;
  size_t wipedLength = 0;
  for (int run = 0; run < runs; ++run) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(argv[1], argv[1], kPassword, (char*)NULL);
      _exit(127);
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/cmdline", (int)pid);
    double first = 0, wiped = 0;
    int ended = 0;
    for (;;) {
      size_t length = 0;
      const int state = ArgumentState(path, &length);
      if (state < 0) break;
      if (state == 1 && first == 0) first = Now();
      if (state == 2) {
        wiped = Now();
        wipedLength = length;
        break;
      }
      if (waitpid(pid, NULL, WNOHANG) == pid) {
        ended = 1;
        break;
      }
    }
    if (!ended) waitpid(pid, NULL, 0);
    if (first != 0) spans[seen++] = (wiped != 0 ? wiped : Now()) - first;
  }
  qsort(spans, (size_t)seen, sizeof *spans, Compare);
  printf("password read in %d of %d runs", seen, runs);
  if (seen > 0)
    printf(", for %.3f ms (median; longest %.3f ms)", spans[seen / 2] * 1e3, spans[seen - 1] * 1e3);
  printf("\noverwritten argument: %zu bytes; password: %zu bytes\n", wipedLength,
         strlen(kPassword));
  free(spans);
  return 0;
}
