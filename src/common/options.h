// SPDX-License-Identifier: MIT
// The command line of the programs, read with the C library's getopt_long: long options with
// their unique abbreviations ("--hel"), "--option=value" and "--option value", "--" ending the
// options. getopt_long reports a bad option itself, in the form users know from the GNU tools.
#ifndef PWSCRAMBLE_COMMON_OPTIONS_H
#define PWSCRAMBLE_COMMON_OPTIONS_H

#include <getopt.h>

#include "platform/platform.h"

namespace pwscramble {

// Keys of the options every program takes; a program's own keys are below 256.
inline constexpr int kHelpOption = 256;
inline constexpr int kVersionOption = 257;
#define PWSCRAMBLE_STANDARD_OPTIONS                                      \
  {"help", no_argument, nullptr, ::pwscramble::kHelpOption},             \
      {"version", no_argument, nullptr, ::pwscramble::kVersionOption}, { \
    nullptr, 0, nullptr, 0                                               \
  }

class OptionReader {
 public:
  static constexpr int kEnd = -1;         // no option left: the operands follow
  static constexpr int kUsageError = -2;  // reported, with the hint to --help

  // shortOptions is getopt's string: a leading "+" stops at the first operand, so that the
  // options of a command that follows stay its own; otherwise options and operands may mix.
  // longOptions ends with PWSCRAMBLE_STANDARD_OPTIONS. Only one reader may be in use at a time:
  // getopt_long keeps its place in the C library.
  OptionReader(const char* program, CommandLineArea& area, const char* shortOptions,
               const struct option* longOptions) noexcept;
  ~OptionReader();
  OptionReader(const OptionReader&) = delete;
  OptionReader& operator=(const OptionReader&) = delete;

  // The next option's key (its short letter or its long option's value), kEnd or kUsageError.
  int Next() noexcept;
  // The argument of the option Next returned, nullptr for an option without one.
  char* argument() const noexcept { return argument_; }
  // After kEnd: the operands, in their order.
  char** operands() const noexcept;
  int operandCount() const noexcept;

 private:
  const char* program_;
  char** argv_;  // the area's arguments after the slot of the program's name
  int argc_;
  char* savedName_ = nullptr;
  const char* shortOptions_;
  const struct option* longOptions_;
  char* argument_ = nullptr;
};

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_OPTIONS_H
