/* SPDX-License-Identifier: MIT */
/* The floor for the cost of any process: a program that does nothing, built and linked like
   pwscramble, so that the difference between the two is what pwscramble itself costs. */
int main(void) {
  return 0;
}
