// SPDX-License-Identifier: MIT
#include "common/inputs.h"

#include <cerrno>
#include <cstring>

#include "common/diagnostics.h"

namespace pwscramble {

namespace {

constexpr char kStandardInputName[] = "-";

bool AllDigits(const char* name) noexcept {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// "0644": the four octal digits of permissions.
void OctalMode(std::uint32_t permissions, char (&text)[5]) noexcept {
  for (int i = 3; i >= 0; --i, permissions >>= 3)
    text[i] = static_cast<char>('0' + (permissions & 07));
  text[4] = '\0';
}

}  // namespace

void WarnIfExposed(const char* program, const char* name, Handle handle) noexcept {
  constexpr std::uint32_t kOthersRead = 04, kOthersWrite = 02, kGroupWrite = 020;
  const PathStatus status = StatusOfHandle(handle);
  if (status.error != 0 || !status.regular) return;
  const std::uint32_t mode = status.permissions;
  const bool others = (mode & (kOthersRead | kOthersWrite)) != 0;
  const bool group = (mode & kGroupWrite) != 0;
  if (!others && !group) return;
  const char* const whatOthers = (mode & kOthersRead) == 0    ? "others write it"
                                 : (mode & kOthersWrite) == 0 ? "others read it"
                                                              : "others read and write it";
  char octal[5];
  OctalMode(mode, octal);
  ReportParts(program, {"warning: ", name, ": mode ", octal, " lets ",
                        others ? whatOthers : "its group write it",
                        others && group ? ", and its group write it" : nullptr, "; chmod ",
                        others ? (group ? "o-rwx,g-w " : "o-rwx ") : "g-w ", name});
}

LineInputs::LineInputs(const char* program, char* const* names, int count, char* lineBuffer,
                       std::size_t capacity, char lastStop, std::size_t limit) noexcept
    : program_(program),
      names_(names),
      count_(count),
      limit_(limit),
      reader_(lineBuffer, capacity, lastStop) {}

LineInputs::~LineInputs() {
  CloseCurrent();
}

void LineInputs::CloseCurrent() noexcept {
  // Standard input was not opened by OpenNext, so it is left open. Clearing open_ makes a further
  // call, such as the destructor's, do nothing.
  if (open_ && handle_ != kStandardInput) CloseHandle(handle_);
  open_ = false;
}

bool LineInputs::OpenNext() noexcept {
  while (nextName_ < (count_ == 0 ? 1 : count_)) {
    const char* const name = count_ == 0 ? kStandardInputName : names_[nextName_];
    ++nextName_;
    const bool standardInput = std::strcmp(name, kStandardInputName) == 0;
    place_.name = standardInput ? "stdin" : name;
    handle_ = kStandardInput;
    if (!standardInput) {
      const OpenResult opened = OpenFile(name);
      if (opened.error != 0) {
        if (digitsHint_ != nullptr && opened.error == ENOENT && AllDigits(name))
          Report(program_, digitsHint_);
        else
          ReportFileError(program_, place_.name, opened.error);
        allRead_ = false;
        continue;
      }
      handle_ = opened.handle;
      if (warnExposed_) WarnIfExposed(program_, name, handle_);
    }
    open_ = true;
    place_.number = 0;
    reader_.Start(handle_, limit_);
    return true;
  }
  return false;
}

InputEvent LineInputs::NextOfReader() noexcept {
  for (;;) {
    if (!open_ && !OpenNext()) return InputEvent::kEnd;
    const LineStatus status = reader_.Next(read_);
    if (status == LineStatus::kLine) {
      Deliver(read_);
      return place_.number == 1 ? InputEvent::kFirstLine : InputEvent::kLine;
    }
    const std::uint32_t error = reader_.error();
    cut_ = cut_ || reader_.cut();
    CloseCurrent();
    reader_.Stop();
    if (status == LineStatus::kReadError) {
      ReportFileError(program_, place_.name, error);
      allRead_ = false;
      continue;
    }
    if (place_.number == 0) {
      read_ = {nullptr, 0, false, false};
      return InputEvent::kEmptyInput;
    }
  }
}

}  // namespace pwscramble
