// SPDX-License-Identifier: MIT
// The skeleton every program of the set shares: its name in messages, the highest exit status
// seen so far, standard output through the buffered writer, flushed at the end with a failure
// reported once, and the texts of --help and --version.
#ifndef PWSCRAMBLE_COMMON_PROGRAM_H
#define PWSCRAMBLE_COMMON_PROGRAM_H

#include "common/writer.h"

namespace pwscramble {

// The lines of --version after the program's name and version, as the GNU tools print them.
// The year and holder are those of the LICENSE file.
inline constexpr char kVersionNotice[] =
    "Copyright (C) 2026 the pwscramble authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

class Program {
 public:
  // trouble is the status of a usage error, an unreadable input or a failed write.
  Program(const char* name, int trouble) noexcept;

  // Sends standard output's lines to handle instead, from now on.
  void Redirect(Handle handle) noexcept { OpenWriter(out_, handle); }
  BufferedWriter& out() noexcept { return out_; }
  int status() const noexcept { return status_; }

  // Keeps the higher of the status so far and status.
  void Raise(int status) noexcept {
    if (status > status_) status_ = status;
  }

  // Flushes standard output and, when a write to it failed, reports that (once, however often
  // this is called) and raises the trouble status. Returns the exit status.
  int Finish() noexcept;

  // The exit status for a key of OptionReader that is none of the program's own options: for
  // --help, after help is written; for --version, after the name, the version ("pwscramble-decode
  // 2.1.0") and kVersionNotice; for a bad option, which getopt_long reported, the trouble status.
  int FinishOnCommonOption(int key, const char* help) noexcept;

  // "name: first second third", the hint to --help, and the trouble status raised.
  void UsageError(const char* first, const char* second = nullptr,
                  const char* third = nullptr) noexcept;

 private:
  const char* name_;
  int trouble_;
  int status_ = 0;
  bool writeErrorReported_ = false;
  BufferedWriter out_;
};

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_PROGRAM_H
