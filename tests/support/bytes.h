// SPDX-License-Identifier: MIT
// Reading a handle to its end and showing bytes as text: for the end-to-end suites and for the
// small programs they run, which link no test framework.
#ifndef PWSCRAMBLE_TESTS_SUPPORT_BYTES_H
#define PWSCRAMBLE_TESTS_SUPPORT_BYTES_H

#include <string>
#include <string_view>

namespace pwscramble_e2e {

// Reads fd until end of file.
std::string ReadAll(int fd);

// Printable form of bytes for failure messages and reports: printable ASCII but the backslash
// as it is, every other byte as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace pwscramble_e2e

#endif  // PWSCRAMBLE_TESTS_SUPPORT_BYTES_H
