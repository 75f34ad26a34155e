// SPDX-License-Identifier: MIT
#include "common/program.h"

#include <cstring>

#include "common/diagnostics.h"
#include "common/options.h"

#ifndef PWSCRAMBLE_VERSION
#error "PWSCRAMBLE_VERSION must name the project's version"
#endif

namespace pwscramble {

Program::Program(const char* name, int trouble) noexcept : name_(name), trouble_(trouble) {
  OpenWriter(out_, kStandardOutput);
}

// The flush comes first because a failure may show only when the last buffered bytes are written.
// The error raises the status before it is returned.
int Program::Finish() noexcept {
  Flush(out_);
  if (out_.error != 0 && !writeErrorReported_) {
    ReportWriteError(name_, out_.error);
    writeErrorReported_ = true;
    Raise(trouble_);
  }
  return status_;
}

int Program::FinishOnCommonOption(int key, const char* help) noexcept {
  if (key == kHelpOption) {
    Put(out_, help, std::strlen(help));
  } else if (key == kVersionOption) {
    constexpr char kVersion[] = " " PWSCRAMBLE_VERSION;
    Put(out_, name_, std::strlen(name_));
    Put(out_, kVersion, sizeof kVersion - 1);
    EndLine(out_);
    Put(out_, kVersionNotice, sizeof kVersionNotice - 1);
  } else {
    return trouble_;
  }
  return Finish();
}

void Program::UsageError(const char* first, const char* second, const char* third) noexcept {
  Report(name_, first, second, third);
  ReportUsageHint(name_);
  Raise(trouble_);
}

}  // namespace pwscramble
