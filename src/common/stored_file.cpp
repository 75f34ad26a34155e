// SPDX-License-Identifier: MIT
#include "common/stored_file.h"

#include <cstddef>
#include <cstring>

#include "common/diagnostics.h"
#include "common/inputs.h"
#include "common/messages.h"
#include "common/wipe.h"
#include "platform/platform.h"

namespace pwscramble {

namespace {

constexpr std::string_view kSelfTestStart = "testing: ";

}  // namespace

bool IsSelfTestLine(std::string_view line) noexcept {
  return line.size() >= kSelfTestStart.size() &&
         std::memcmp(line.data(), kSelfTestStart.data(), kSelfTestStart.size()) == 0;
}

StoredPassword ReadStoredPassword(const char* program, const char* path, bool sealed,
                                  Password& password, bool warned) noexcept {
  const bool standardInput = std::strcmp(path, "-") == 0;
  StoredPassword result = {false, standardInput ? "stdin" : path, 0};
  Handle handle = kStandardInput;
  if (!standardInput) {
    const OpenResult opened = OpenFile(path);
    if (opened.error != 0) {
      ReportFileError(program, path, opened.error);
      return result;
    }
    handle = opened.handle;
    if (!warned) WarnIfExposed(program, path, handle);
  }
  // One byte over the limit, so that a larger file shows as such; a file that never ends, as
  // /dev/zero, is read no further.
  char file[PWSCRAMBLE_STORED_MAX + 1];
  std::size_t size = 0;
  std::uint32_t error = 0;
  while (size < sizeof file) {
    const ReadResult read = ReadHandle(handle, file + size, sizeof file - size);
    error = read.error;
    if (error != 0 || read.read == 0) break;
    size += read.read;
  }
  if (!standardInput) CloseHandle(handle);
  if (error != 0) {
    ReportFileError(program, result.name, error);
  } else {
    const FoundLine found = FindStored(std::string_view(file, size));
    result.number = found.number;
    const char* refusal = nullptr;
    if (found.status != Status::kOk) {
      refusal = Message(found.status).data();
    } else {
      const Result<Password> decoded = Decode(found.line);
      if (!decoded)
        refusal = decoded.message().data();
      else if (decoded->empty())
        refusal = kBlankPassword;
      else if (sealed && !IsSealed(found.line))
        refusal = pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_SEALED);
      else
        password = *decoded;
    }
    if (refusal != nullptr && found.number == 0)
      Report(program, result.name, ": ", refusal);
    else if (refusal != nullptr)
      ReportLine(program, result.name, found.number, refusal);
    result.usable = refusal == nullptr;
  }
  Wipe(file, sizeof file);
  return result;
}

}  // namespace pwscramble
