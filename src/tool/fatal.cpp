// SPDX-License-Identifier: MIT
#include "tool/runtime.h"

#include "common/decimal.h"

// The linker places this symbol at the start of the executable's ELF image.
extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));

namespace pwscramble {

namespace {

char* AppendText(char* out, const char* text) noexcept {
  while (*text != '\0')
    *out++ = *text++;
  return out;
}

char* AppendHex8(char* out, std::uint32_t value) noexcept {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4)
    *out++ = kDigits[(value >> shift) & 0xFu];
  return out;
}

}  // namespace

std::size_t FormatReportLine(char* line, int number, std::uint32_t address,
                             std::uint32_t faultCode) noexcept {
  char* out = AppendText(line, "Runtime error ");
  out = AppendDecimal(out, static_cast<std::uint32_t>(number));
  out = AppendText(out, " at ");
  out = AppendHex8(out, address);
  if (faultCode != 0) {
    out = AppendText(out, " (Exception ");
    out = AppendHex8(out, faultCode);
    out = AppendText(out, ")");
  }
  out = AppendText(out, ".\r\n");
  return static_cast<std::size_t>(out - line);
}

std::uintptr_t ImageStart() noexcept {
  return reinterpret_cast<std::uintptr_t>(__ehdr_start);
}

std::uint32_t CodeAddress(std::uintptr_t address) noexcept {
  return static_cast<std::uint32_t>(address - ImageStart());
}

void FatalError(int number, std::uint32_t address, std::uint32_t faultCode) noexcept {
  RunClosingStep();
  char line[kReportLineCapacity];
  const std::size_t length = FormatReportLine(line, number, address, faultCode);
  WriteHandle(kStandardError, line, length);
  ExitProcess(number);
}

__attribute__((noinline)) void CheckOutput() noexcept {
  if (OutputResult != 0)
    FatalError(OutputResult,
               CodeAddress(reinterpret_cast<std::uintptr_t>(
                   __builtin_extract_return_addr(__builtin_return_address(0)))),
               0);
}

__attribute__((noinline)) void EndProgram(int status) noexcept {
  // A disk file gets its last bytes only here; losing them must not pass for success.
  const int failure = RunClosingStep();
  // No call of a function that never returns needs code behind it, so its return address can lie
  // past the end of the caller, in whatever function follows; one byte back is still the call.
  if (failure != 0)
    FatalError(failure,
               CodeAddress(reinterpret_cast<std::uintptr_t>(
                               __builtin_extract_return_addr(__builtin_return_address(0))) -
                           1),
               0);
  ExitProcess(status);
}

}  // namespace pwscramble
