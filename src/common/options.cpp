// SPDX-License-Identifier: MIT
#include "common/options.h"

#include <cstring>

#include "common/diagnostics.h"

namespace pwscramble {

int ParseOptions(const char* program, CommandLineArea& area,
                 std::span<const Option> options) noexcept {
  int operands = 0;
  bool optionsEnded = false;
  for (int i = 0; i < area.argumentCount; ++i) {
    char* const argument = area.arguments[i];
    if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
      // Operands only move forward, onto arguments already read.
      area.arguments[operands++] = argument;
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    bool known = false;
    for (const Option& option : options) {
      if (std::strcmp(argument, option.name) == 0) {
        *option.given = true;
        known = true;
      }
    }
    if (!known) {
      Report(program, "unknown option '", argument, "'");
      ReportUsageHint(program);
      return -1;
    }
  }
  return operands;
}

bool PrintText(const char* program, BufferedWriter& out, const char* text) noexcept {
  Put(out, text, std::strlen(text));
  Flush(out);
  if (out.error == 0) return true;
  ReportWriteError(program, out.error);
  return false;
}

}  // namespace pwscramble
