// SPDX-License-Identifier: MIT
// What the end-to-end tests of pwscramble-encode share: the programs under test and the check of
// its output lines against the library.
#ifndef PWSCRAMBLE_TESTS_ENCODE_E2E_H
#define PWSCRAMBLE_TESTS_ENCODE_E2E_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble_e2e {

inline constexpr const char* kEncoder = PWSCRAMBLE_ENCODE_E2E_PROGRAM;
inline constexpr const char* kWrongDecoder = PWSCRAMBLE_ENCODE_E2E_WRONG_DECODER;
// pwscramble-encode with a fault of the file system that PWSCRAMBLE_TEST_FILE_SYSTEM names.
inline constexpr const char* kFaultyFileSystem = PWSCRAMBLE_ENCODE_E2E_FAULTY_FILE_SYSTEM;
inline constexpr const char* kVersion = PWSCRAMBLE_ENCODE_E2E_VERSION;

// Checks that out holds one LF-terminated line for each entry of passwords: for a password, a
// line exactly in the encoder's form that the library decodes to it; for nullopt, an empty line.
inline void ExpectEncodedLines(std::string_view out,
                               const std::vector<std::optional<std::string>>& passwords) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    SCOPED_TRACE("output line " + std::to_string(i + 1));
    const std::size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string_view::npos) << "too few lines: '" << Escaped(out) << "'";
    const std::string_view line = out.substr(start, end - start);
    start = end + 1;
    if (!passwords[i]) {
      EXPECT_EQ(line, "");
      continue;
    }
    EXPECT_TRUE(pwscramble::IsEncoderForm(line)) << Escaped(line);
    const pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(line);
    ASSERT_TRUE(decoded.ok()) << Escaped(line);
    EXPECT_EQ(Escaped(decoded->view()), Escaped(*passwords[i]));
  }
  EXPECT_EQ(Escaped(out.substr(start)), "") << "more lines than inputs";
}

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_ENCODE_E2E_H
