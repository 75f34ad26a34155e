// SPDX-License-Identifier: MIT
#include "e2e_support.h"

#include <cstdio>
#include <random>

#include "pwscramble/pwscramble.hpp"

namespace pwscramble_e2e {

// Takes the tool's output and error report apart so that tests can compare them piece by piece.
// Standard output is split at its first line end, then the encoded part is checked for its shape
// and decoded through the library. From an error report the address is read out, put back into a
// full expected line for an exact comparison, and turned into a source position. The functions
// share no state.
ToolLines SplitFirstLine(const std::string& out) {
  const std::size_t end = out.find("\r\n");
  if (end == std::string::npos) return {false, out, ""};
  return {true, out.substr(0, end), out.substr(end + 2)};
}

::testing::AssertionResult IsEncodedText(std::string_view line, std::size_t passwordLength) {
  // A 3-byte password needs 3 * (3 + 3) = 18 digits; from 255 bytes on only two triples remain.
  const std::size_t digits = passwordLength >= 255 ? 6 : 3 * (passwordLength + 3);
  if (line.size() != digits)
    return ::testing::AssertionFailure()
           << line.size() << " characters, expected " << digits << ": " << Escaped(line);
  for (std::size_t i = 0; i < line.size(); i += 3) {
    const std::string_view triple = line.substr(i, 3);
    for (const char c : triple)
      if (c < '0' || c > '9')
        return ::testing::AssertionFailure() << "not a digit at " << i << ": " << Escaped(line);
    const int tensAndUnits = (triple[1] - '0') * 10 + (triple[2] - '0');
    const char first = triple[0];
    // 255 passes as a value, 256 does not, and a leading 0 fits neither form.
    const bool hundreds = (first == '1') || (first == '2' && tensAndUnits <= 55);
    const bool mask = first >= '3';
    if (!hundreds && !mask)
      return ::testing::AssertionFailure()
             << "triple " << i / 3 + 1 << " is " << triple << ": " << Escaped(line);
  }
  return ::testing::AssertionSuccess();
}

std::string Decode(std::string_view encoded) {
  const pwscramble::Result<pwscramble::Password> decoded = pwscramble::Decode(encoded);
  // A failed decode gives an empty string, which tests expect for passwords of 255 bytes or more.
  return decoded ? std::string(decoded->view()) : std::string();
}

std::string RandomPassword(std::size_t length, std::uint32_t seed) {
  std::mt19937 generator(seed);
  // The range starts at 33 because the tool splits its arguments at bytes up to 32.
  std::uniform_int_distribution<int> byte(33, 255);
  std::string password;
  for (std::size_t i = 0; i < length; ++i)
    password.push_back(static_cast<char>(static_cast<unsigned char>(byte(generator))));
  return password;
}

std::optional<std::uint32_t> ReportAddress(std::string_view line) {
  static constexpr std::string_view kAt = " at ";
  const std::size_t at = line.find(kAt);
  // The length check guarantees eight characters after " at "; what follows them is left to the
  // caller's comparison with ReportLine.
  if (!line.starts_with("Runtime error ") || at == std::string_view::npos ||
      line.size() < at + kAt.size() + 8)
    return std::nullopt;
  std::uint32_t address = 0;
  for (const char c : line.substr(at + kAt.size(), 8)) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Only upper-case digits are accepted, so 0000001F gives 1 * 16 + 15 = 31.
    address = address * 16 + digit;
  }
  return address;
}

std::string ReportLine(int number, std::uint32_t address, std::uint32_t faultCode) {
  char line[80];
  if (faultCode != 0) {
    std::snprintf(line, sizeof line, "Runtime error %d at %08X (Exception %08X).\r\n", number,
                  address, faultCode);
  } else {
    std::snprintf(line, sizeof line, "Runtime error %d at %08X.\r\n", number, address);
  }
  return line;
}

std::optional<std::string> SourceOf(const std::string& program, std::uint32_t address) {
  if (std::string_view(kAddr2line).empty() || access(kAddr2line, X_OK) != 0) return std::nullopt;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", address);
  Outcome outcome = RunProgram(kAddr2line, {"-e", program, hex});
  // A failed run counts as addr2line being unavailable, so callers skip.
  if (outcome.status != 0) return std::nullopt;
  while (!outcome.out.empty() && outcome.out.back() == '\n')
    outcome.out.pop_back();
  return outcome.out;
}

}  // namespace pwscramble_e2e
