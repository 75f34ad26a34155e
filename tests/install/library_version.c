/* SPDX-License-Identifier: MIT */
/* Prints the version that the loaded library reports, then the one that its header states. */
#include <pwscramble/pwscramble.h>

#include <stdio.h>

int main(void) {
  printf("%s\n%s\n", pwscramble_version(), PWSCRAMBLE_VERSION_STRING);
  return 0;
}
