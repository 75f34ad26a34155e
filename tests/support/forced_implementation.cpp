// SPDX-License-Identifier: MIT
#include "forced_implementation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/arch/dispatch.h"

// Looks the name from the environment up in the codec's list and either forces the match or says
// on standard error why the test is skipped.
int pwscramble_test_force_implementation(void) {
  using pwscramble::codec::Implementation;
  const char* const name = std::getenv("PWSCRAMBLE_TEST_IMPLEMENTATION");
  // A variable set to an empty string still goes on to the comparison.
  if (name == nullptr) return 0;
  // Taken before this function forces anything, for the comparison below.
  const Implementation chosen = pwscramble::codec::ChosenImplementation();
  for (const Implementation implementation : pwscramble::codec::Implementations()) {
    if (std::strcmp(pwscramble::codec::NameOf(implementation), name) != 0) continue;
    if (implementation == chosen) {
      std::fprintf(stderr, "%s is the codec's own choice, which the run without it takes\n", name);
      return PWSCRAMBLE_TEST_SKIPPED;
    }
    pwscramble::codec::ForceImplementation(implementation);
    return 0;
  }
  std::fprintf(stderr, "%s: not an implementation that this build and processor run\n", name);
  return PWSCRAMBLE_TEST_SKIPPED;
}
