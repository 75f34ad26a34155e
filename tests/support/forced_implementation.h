/* SPDX-License-Identifier: MIT */
/* The tests' choice of the codec's implementation: PWSCRAMBLE_TEST_IMPLEMENTATION names one
   (scalar, sse4.1, avx2), which every call of the codec in the process then takes. Usable from
   C, for the C interface's test. */
#ifndef PWSCRAMBLE_TESTS_FORCED_IMPLEMENTATION_H
#define PWSCRAMBLE_TESTS_FORCED_IMPLEMENTATION_H

#ifdef __cplusplus
extern "C" {
#endif

/* The exit status of a test that has nothing to run: ctest's SKIP_RETURN_CODE. */
#define PWSCRAMBLE_TEST_SKIPPED 77

/* Forces the implementation that PWSCRAMBLE_TEST_IMPLEMENTATION names, and returns 0; returns 0
   and forces nothing when it is unset. Returns PWSCRAMBLE_TEST_SKIPPED when the build has no
   such implementation, the processor does not run it, or it is the one the codec chooses by
   itself, which the run without the variable takes; the reason goes to standard error. */
int pwscramble_test_force_implementation(void);

#ifdef __cplusplus
}
#endif

#endif /* PWSCRAMBLE_TESTS_FORCED_IMPLEMENTATION_H */
