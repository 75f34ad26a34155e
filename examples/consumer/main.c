/* SPDX-License-Identifier: MIT */
/* Scrambles a password with the C interface, prints the line to store, and checks that the line
 * decodes back to the password. */
#include <pwscramble/pwscramble.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  const char password[] = "correct-horse";
  const size_t length = strlen(password);

  char line[PWSCRAMBLE_ENCODED_MAX];
  const int digits = pwscramble_encode(password, length, line, sizeof line);
  if (digits < 0) {
    fprintf(stderr, "consumer_c: %s\n", pwscramble_strerror(digits));
    return 1;
  }
  printf("%s\n", line);

  unsigned char decoded[PWSCRAMBLE_DECODED_MAX];
  const int decoded_length = pwscramble_decode(line, (size_t)digits, decoded, sizeof decoded);
  if (decoded_length < 0) {
    fprintf(stderr, "consumer_c: %s\n", pwscramble_strerror(decoded_length));
    return 1;
  }
  if ((size_t)decoded_length != length || memcmp(decoded, password, length) != 0) {
    fputs("consumer_c: the line does not decode to the password\n", stderr);
    return 1;
  }
  return 0;
}
