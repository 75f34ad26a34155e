// SPDX-License-Identifier: MIT
// What the pwscramble tool prints, and the reports it writes, for its end-to-end tests.
#ifndef PWSCRAMBLE_TESTS_E2E_SUPPORT_H
#define PWSCRAMBLE_TESTS_E2E_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace pwscramble_e2e {

inline constexpr const char* kTool = PWSCRAMBLE_E2E_TOOL;
inline constexpr const char* kAddr2line = PWSCRAMBLE_E2E_ADDR2LINE;
inline constexpr bool kHasLineInfo = PWSCRAMBLE_E2E_LINE_INFO != 0;
inline constexpr bool kSanitizers = PWSCRAMBLE_E2E_SANITIZERS != 0;

inline constexpr std::string_view kBlankMessage = "Don't use a blank password!\r\n";
inline constexpr std::string_view kOkayLine = "testing:  okay.\r\n";
inline constexpr std::string_view kFailedLine = "testing:  failed!\r\n";

// The tool's output split at its first line end: encoded is the first line without CR LF, rest
// everything after it. found is false when there is no CR LF at all.
struct ToolLines {
  bool found;
  std::string encoded;
  std::string rest;
};
ToolLines SplitFirstLine(const std::string& out);

// Checks that line is an encoded text as the tool writes it for a password of passwordLength
// bytes: the right number of digits, each triple a hundreds digit 1 or 2 for values of 100 to 255
// or a mask digit 3 to 9 for values below 100.
::testing::AssertionResult IsEncodedText(std::string_view line, std::size_t passwordLength);

// What the library decodes from an encoded text, as bytes.
std::string Decode(std::string_view encoded);

// length bytes from 33 to 255, the same for the same seed.
std::string RandomPassword(std::size_t length, std::uint32_t seed);

// The address of a "Runtime error N at AAAAAAAA..." line, or nullopt when the line has another
// form.
std::optional<std::uint32_t> ReportAddress(std::string_view line);

// The report line for number at address, with the fault code when it is non-zero.
std::string ReportLine(int number, std::uint32_t address, std::uint32_t faultCode = 0);

// What addr2line says about address in program ("file:line"), or nullopt when addr2line is not
// available.
std::optional<std::string> SourceOf(const std::string& program, std::uint32_t address);

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_E2E_SUPPORT_H
