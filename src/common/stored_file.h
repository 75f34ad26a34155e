// SPDX-License-Identifier: MIT
// Reading a file that stores one password, by the library's one rule for such a file
// (pwscramble_find_stored), so that pwscramble-exec and pwscramble-decode --verify take and
// refuse the same files as the Python module does.
#ifndef PWSCRAMBLE_COMMON_STORED_FILE_H
#define PWSCRAMBLE_COMMON_STORED_FILE_H

#include <cstdint>
#include <string_view>

#include "pwscramble/pwscramble.hpp"

namespace pwscramble {

// Whether line starts as pwscramble's self-test line, which it writes after the encoded one.
bool IsSelfTestLine(std::string_view line) noexcept;

struct StoredPassword {
  bool usable;           // false: a refusal was reported, and the password was not set
  const char* name;      // the file as messages name it: "stdin" for standard input
  std::uint64_t number;  // the number of the encoded line, or of the line at fault; 0: none
};

// Reads path ("-": standard input), at most PWSCRAMBLE_STORED_MAX bytes and one more, judges it by
// pwscramble_find_stored and decodes its line into password. Each refusal is reported as
// "program: FILE:LINE: message", or "program: FILE: message" for the whole file: an unreadable
// file, a shape the rule refuses, a line that does not decode, the empty password and, with
// sealed, a line whose seal does not hold. A regular file opened by name that others can read is
// warned of (WarnIfExposed), unless warned is set: a program that reads one file twice warns
// once. Every other copy of the file's bytes is cleared.
StoredPassword ReadStoredPassword(const char* program, const char* path, bool sealed,
                                  Password& password, bool warned = false) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_STORED_FILE_H
