// SPDX-License-Identifier: MIT
#include "common/program.h"

#include <cstring>

#include "common/diagnostics.h"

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

int Program::PrintText(const char* text) noexcept {
  Put(out_, text, std::strlen(text));
  return Finish();
}

int Program::PrintVersion(const char* nameAndVersion) noexcept {
  Put(out_, nameAndVersion, std::strlen(nameAndVersion));
  EndLine(out_);
  // PrintText ends with Finish, which covers the version line too.
  return PrintText(kVersionNotice);
}

// Does not end the program: the caller gets the raised status from status() or Finish.
void Program::UsageError(const char* first, const char* second) noexcept {
  Report(name_, first, second);
  ReportUsageHint(name_);
  Raise(trouble_);
}

}  // namespace pwscramble
