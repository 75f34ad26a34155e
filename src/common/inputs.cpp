// SPDX-License-Identifier: MIT
#include "common/inputs.h"

#include <cstring>

#include "common/diagnostics.h"
#include "common/messages.h"
#include "common/wipe.h"

namespace pwscramble {

namespace {

constexpr char kStandardInputName[] = "-";

// More than a stored line of any of the programs holds; the rest of a longer line is skipped.
constexpr std::size_t kStoredLineCapacity = 1024;

constexpr char kLongerThanStoredFile[] =
    "longer than any stored password file (more than 4096 bytes)";
static_assert(kStoredFileLimit == 4096, "the message names the limit");

}  // namespace

LineInputs::LineInputs(const char* program, char* const* names, int count, char* lineBuffer,
                       std::size_t capacity, std::size_t limit) noexcept
    : program_(program),
      names_(names),
      count_(count),
      limit_(limit),
      reader_(lineBuffer, capacity) {}

LineInputs::~LineInputs() {
  CloseCurrent();
}

void LineInputs::CloseCurrent() noexcept {
  if (open_ && handle_ != kStandardInput) CloseHandle(handle_);
  open_ = false;
}

bool LineInputs::OpenNext() noexcept {
  while (nextName_ < (count_ == 0 ? 1 : count_)) {
    const char* const name = count_ == 0 ? kStandardInputName : names_[nextName_];
    ++nextName_;
    const bool standardInput = std::strcmp(name, kStandardInputName) == 0;
    line_.name = standardInput ? "stdin" : name;
    handle_ = kStandardInput;
    if (!standardInput) {
      const OpenResult opened = OpenFile(name);
      if (opened.error != 0) {
        ReportFileError(program_, line_.name, opened.error);
        allRead_ = false;
        continue;
      }
      handle_ = opened.handle;
    }
    open_ = true;
    line_.number = 0;
    reader_.Start(handle_, limit_);
    return true;
  }
  return false;
}

InputEvent LineInputs::NextOfReader() noexcept {
  for (;;) {
    if (!open_ && !OpenNext()) return InputEvent::kEnd;
    Line read;
    const LineStatus status = reader_.Next(read);
    if (status == LineStatus::kLine) {
      Deliver(read);
      // An input's first line always comes here, since its reader starts with an empty chunk.
      line_.afterByteOrderMark = line_.number == 1 && reader_.byteOrderMark();
      return InputEvent::kLine;
    }
    const std::uint32_t error = reader_.error();
    cut_ = cut_ || reader_.cut();
    CloseCurrent();
    reader_.Stop();
    if (status == LineStatus::kReadError) {
      ReportFileError(program_, line_.name, error);
      allRead_ = false;
      continue;
    }
    if (line_.number == 0) {
      line_.line = {nullptr, 0, false};
      line_.afterByteOrderMark = false;
      return InputEvent::kEmptyInput;
    }
  }
}

StoredLine ReadStoredLine(const char* program, const char* path, char* stored,
                          std::size_t capacity) noexcept {
  char* names[] = {const_cast<char*>(path)};
  char lineBuffer[kStoredLineCapacity + 1];
  const std::size_t kept = capacity < kStoredLineCapacity ? capacity : kStoredLineCapacity;
  LineInputs inputs(program, names, 1, lineBuffer, kept, kStoredFileLimit);
  StoredLine result = {false, 0, false};
  bool found = false;
  for (;;) {
    const InputEvent event = inputs.Next();
    if (event == InputEvent::kEnd) break;
    const InputLine& line = inputs.line();
    if (event == InputEvent::kEmptyInput || line.line.length == 0) continue;
    if (found) {
      ReportLine(program, line.name, line.number, kSecondLine);
      Wipe(stored, capacity);
      return {false, 0, false};
    }
    found = true;
    std::memcpy(stored, line.line.bytes, line.line.length);
    result = {true, line.line.length, line.line.overflow};
  }
  const char* const name = std::strcmp(path, "-") == 0 ? "stdin" : path;
  if (inputs.cut()) Report(program, name, ": ", kLongerThanStoredFile);
  if (!inputs.allRead() || inputs.cut()) {
    Wipe(stored, capacity);
    return {false, 0, false};
  }
  if (!found) Report(program, name, ": ", kNoEncodedLine);
  return result;
}

}  // namespace pwscramble
