// SPDX-License-Identifier: MIT
// Linked into a GoogleTest program, the choice of forced_implementation.h for all its tests. When
// the named implementation is not one to run here, the program ends before its tests with the
// status that ctest counts as skipped (SKIP_RETURN_CODE), since this GoogleTest runs tests that an
// environment's SetUp skips.
#include <gtest/gtest.h>

#include <cstdlib>

#include "forced_implementation.h"

namespace {

class ForcedImplementation : public testing::Environment {
 public:
  void SetUp() override {
    if (pwscramble_test_force_implementation() == PWSCRAMBLE_TEST_SKIPPED)
      std::exit(PWSCRAMBLE_TEST_SKIPPED);
  }
};

testing::Environment* const gForced = testing::AddGlobalTestEnvironment(new ForcedImplementation);

}  // namespace
