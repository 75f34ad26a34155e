// SPDX-License-Identifier: MIT
#include "common/options.h"

#include "common/diagnostics.h"

namespace pwscramble {

OptionReader::OptionReader(const char* program, CommandLineArea& area, const char* shortOptions,
                           const struct option* longOptions) noexcept
    : program_(program),
      // The arguments follow the program's name in the process's argv; an argv without
      // arguments has no options to read, and getopt_long is not called on it.
      argv_(area.argumentCount > 0 ? area.arguments - 1 : nullptr),
      argc_(area.argumentCount > 0 ? area.argumentCount + 1 : 0),
      shortOptions_(shortOptions),
      longOptions_(longOptions) {
  if (argv_ == nullptr) return;
  // getopt_long names the program by argv[0] in its messages: the program's own name, not
  // the path it was started by, as in every other message.
  savedName_ = argv_[0];
  argv_[0] = const_cast<char*>(program);
  optind = 0;  // 0 rather than 1: getopt_long starts afresh, reading shortOptions again
  opterr = 1;
}

OptionReader::~OptionReader() {
  if (argv_ != nullptr) argv_[0] = savedName_;
}

int OptionReader::Next() noexcept {
  argument_ = nullptr;
  if (argv_ == nullptr) return kEnd;
  const int key = getopt_long(argc_, argv_, shortOptions_, longOptions_, nullptr);
  if (key == -1) return kEnd;
  if (key == '?' || key == ':') {
    ReportUsageHint(program_);
    return kUsageError;
  }
  argument_ = optarg;
  return key;
}

char** OptionReader::operands() const noexcept {
  return argv_ == nullptr ? nullptr : argv_ + optind;
}

int OptionReader::operandCount() const noexcept {
  return argv_ == nullptr ? 0 : argc_ - optind;
}

}  // namespace pwscramble
