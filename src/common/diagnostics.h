// SPDX-License-Identifier: MIT
// The programs' messages on standard error, each line in one write, each starting with the
// program's name: "prog: file:line: message", "prog: file: reason", "prog: write error: reason".
// A failure to write them has nowhere to be reported.
#ifndef PWSCRAMBLE_COMMON_DIAGNOSTICS_H
#define PWSCRAMBLE_COMMON_DIAGNOSTICS_H

#include <cstdint>
#include <initializer_list>

#include "platform/platform.h"

namespace pwscramble {

// "program: " and the parts given (nullptr ones left out), then an LF.
void Report(const char* program, const char* first, const char* second = nullptr,
            const char* third = nullptr) noexcept;

// "program: " and each of parts (nullptr ones left out), then an LF.
void ReportParts(const char* program, std::initializer_list<const char*> parts) noexcept;

// "program: file:lineNumber: message".
void ReportLine(const char* program, const char* file, std::uint64_t lineNumber,
                const char* message) noexcept;

// "program: file: " and the system's text for error.
void ReportFileError(const char* program, const char* file, std::uint32_t error) noexcept;

// "program: write error: " and the system's text for error (or for a write that took nothing).
void ReportWriteError(const char* program, std::uint32_t error) noexcept;

// Why the password prompt gave no password: "program: no terminal to ask for the password on",
// or "program: cannot read the password: " and the system's text.
void ReportPromptFailure(const char* program, const PasswordResult& result) noexcept;

// "Try 'program --help' for more information.", after a usage error.
void ReportUsageHint(const char* program) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_DIAGNOSTICS_H
