// SPDX-License-Identifier: MIT
// The pwscramble tool's runtime: the buffered output channel on standard output, the fatal-error
// path with its report line, the closing step, the processor-fault handler and the heap.
//
// Nothing here allocates (but HeapAllocate) or throws; everything that a fault handler may reach
// is async-signal-safe.
#ifndef PWSCRAMBLE_TOOL_RUNTIME_H
#define PWSCRAMBLE_TOOL_RUNTIME_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "tool/short_text.h"

namespace pwscramble {

inline constexpr std::size_t kChannelBufferSize = 128;

// The one buffered output channel. Bytes are collected in buffer and reach the handle when it
// fills, at the end of a statement (terminals, pipes and handles of unknown kind) or in the
// closing step (disk files).
struct TextChannel {
  Handle handle;
  bool flushAtStatementEnd;
  bool diskFile;  // a short write is then failure 101
  std::uint8_t fill;
  std::uint8_t buffer[kChannelBufferSize];
};

// The channel on standard output, opened by OpenChannel.
extern constinit TextChannel Output;

// 0 while no output has failed; else the number of the first failure. While it is non-zero,
// writes, line ends and flushes do nothing.
extern constinit int OutputResult;

// Failure number of a short write to a disk file.
inline constexpr int kShortDiskWrite = 101;

// Error numbers of the fatal-error path.
inline constexpr int kHeapExhausted = 203;

// Binds channel to handle and fixes its flush policy from the handle's kind, asked once.
void OpenChannel(TextChannel& channel, Handle handle) noexcept;

// Append bytes to the channel unchanged, flushing each time the buffer fills.
void WriteBytes(TextChannel& channel, const void* bytes, std::size_t count) noexcept;
void WriteShortText(TextChannel& channel, const ShortText& text) noexcept;
void WriteCText(TextChannel& channel, const char* text) noexcept;  // nullptr appends nothing

// Ends a statement with CR LF / without a line end, flushing where the channel's policy says.
void EndLine(TextChannel& channel) noexcept;
void EndWrite(TextChannel& channel) noexcept;

// Ends the process through FatalError when an output statement has failed. The report names
// the address this call returns to.
void CheckOutput() noexcept;

// The closing step, once and before the process ends: writes what the channel still holds and
// returns the failure number of that write (0 on success or when there was nothing to write).
int RunClosingStep() noexcept;

// Runs the closing step (its result ignored), writes "Runtime error N at AAAAAAAA." (with
// " (Exception CCCCCCCC)" before the full stop when faultCode is non-zero) and CR LF to standard
// error in one write, and ends the process with status number. Async-signal-safe.
[[noreturn]] void FatalError(int number, std::uint32_t address, std::uint32_t faultCode) noexcept;

// The normal end: runs the closing step and ends the process with status. When the closing
// step's write to a disk file fails, that failure is reported as by FatalError instead, with
// the address of the last byte of this call's instruction (the call never returns).
[[noreturn]] void EndProgram(int status) noexcept;

// Registers the fault handler that turns processor faults into fatal errors (200 to 217).
// Returns false when the system refused it.
bool InstallFaultHandler() noexcept;

// Formats the report line into line (at least kReportLineCapacity bytes) and returns its
// length. Async-signal-safe.
inline constexpr std::size_t kReportLineCapacity = 64;
std::size_t FormatReportLine(char* line, int number, std::uint32_t address,
                             std::uint32_t faultCode) noexcept;

// The low 32 bits of address relative to the start of the executable's image, so that reports
// name the same place on every run.
std::uint32_t CodeAddress(std::uintptr_t address) noexcept;

// The address of the executable's image, its ELF header.
std::uintptr_t ImageStart() noexcept;

// The place a fault report names: in the executable, CodeAddress; in another file the process
// has mapped (the C library, say), the low 32 bits of the offset into that file, which the report
// does not name. Async-signal-safe.
std::uint32_t FaultAddress(std::uintptr_t instruction) noexcept;

// count bytes from the heap; when there are none, ends the process with 203 and the address the
// call returns to. Never returns nullptr.
void* HeapAllocate(std::size_t count) noexcept;
void HeapRelease(void* memory) noexcept;  // nullptr does nothing

}  // namespace pwscramble

#endif  // PWSCRAMBLE_TOOL_RUNTIME_H
