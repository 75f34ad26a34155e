// SPDX-License-Identifier: MIT
#include "common/inputs.h"

#include <cstring>

#include "common/diagnostics.h"

namespace pwscramble {

namespace {

// Reads handle to its end; returns the system's error code of a failed read, else 0.
std::uint32_t ReadInput(const LineInputs& inputs, Handle handle, const char* name,
                        LineHandler handler, void* context) noexcept {
  LineReader reader(handle, inputs.lineBuffer, inputs.capacity);
  std::uint64_t number = 0;
  Line line;
  while (inputs.out->error == 0) {
    const LineStatus status = reader.Next(line);
    if (status == LineStatus::kEnd) break;
    if (status == LineStatus::kReadError) return reader.error();
    if (!line.overflow && line.length > 0 && line.bytes[line.length - 1] == '\r') --line.length;
    handler(context, line, name, ++number);
  }
  return 0;
}

bool ReadNamed(const LineInputs& inputs, const char* name, LineHandler handler,
               void* context) noexcept {
  const bool standardInput = std::strcmp(name, "-") == 0;
  const char* const shownName = standardInput ? "stdin" : name;
  Handle handle = kStandardInput;
  if (!standardInput) {
    const OpenResult opened = OpenFile(name);
    if (opened.error != 0) {
      ReportFileError(inputs.program, shownName, opened.error);
      return false;
    }
    handle = opened.handle;
  }
  const std::uint32_t error = ReadInput(inputs, handle, shownName, handler, context);
  if (error != 0) ReportFileError(inputs.program, shownName, error);
  if (!standardInput) CloseHandle(handle);
  return error == 0;
}

}  // namespace

bool ReadLines(const LineInputs& inputs, LineHandler handler, void* context) noexcept {
  if (inputs.count == 0) return ReadNamed(inputs, "-", handler, context);
  bool allRead = true;
  for (int i = 0; i < inputs.count && inputs.out->error == 0; ++i)
    allRead = ReadNamed(inputs, inputs.names[i], handler, context) && allRead;
  return allRead;
}

}  // namespace pwscramble
