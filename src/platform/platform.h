// The system services the program needs, and nothing more. This is the only module that talks to
// the operating system; src/platform/posix.cpp implements it for POSIX systems, and tests may link
// another implementation in its place.
#ifndef PWSCRAMBLE_PLATFORM_PLATFORM_H
#define PWSCRAMBLE_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace pwscramble {

using Handle = int;
inline constexpr Handle kStandardInput = 0;
inline constexpr Handle kStandardOutput = 1;
inline constexpr Handle kStandardError = 2;

// The command line as the process received it: the program name, then the arguments.
struct CommandLineArea {
  const char* programName;
  char** arguments;  // argumentCount pointers to zero-terminated, writable texts
  int argumentCount;
};

// Takes the command line handed to main and prepares the process for the program's output
// model: writes that fail (a closed pipe, a file-size limit) come back as errors instead of
// ending the process. Call once, first.
CommandLineArea DosStartProcess(int argc, char** argv) noexcept;

// Result of one write: error is the system's error code (0 on success), written the bytes
// the handle took (fewer than asked only on a short write).
struct WriteResult {
  std::uint32_t error;
  std::size_t written;
};

// One write of count bytes to handle; an interrupted write is retried, a short one is not.
// Async-signal-safe.
WriteResult DosWrite(Handle handle, const void* bytes, std::size_t count) noexcept;

enum class HandleType : std::uint8_t {
  kDiskFile,    // a regular file: output may be held back and a short write is an error
  kCharDevice,  // a terminal or other character device
  kPipe,        // a pipe, FIFO or socket
  kUnknown,     // anything else, or a handle whose kind cannot be read (it is not open)
};

HandleType DosQueryHType(Handle handle) noexcept;

// Ends the whole process at once with status; nothing else runs. Async-signal-safe.
[[noreturn]] void DosExit(int status) noexcept;

// Kinds of processor fault that the exception handler is told of.
enum class FaultKind : std::uint8_t {
  kIntegerDivide,
  kFloatDivide,
  kFloatSubscript,
  kFloatOverflow,
  kFloatUnderflow,
  kFloatInvalid,
  kFloatInexact,
  kIntegerOverflow,
  kStackOverflow,    // the main thread's stack ran into its guard zone
  kAccessViolation,  // any other invalid memory access
  kOther,
};

struct FaultReport {
  FaultKind kind;
  std::uintptr_t instruction;  // address of the faulting instruction, 0 when unknown
  std::uint32_t code;          // the system's fault code: signal number << 16 | signal code
};

// Called on an alternate stack, with nothing but async-signal-safe work allowed; never returns.
using ExceptionHandler = void (*)(const FaultReport& report) noexcept;

// Registers handler for processor faults (invalid access, arithmetic faults, illegal
// instructions, stack overflow). Returns false when it could not be registered.
bool DosSetExceptionHandler(ExceptionHandler handler) noexcept;

enum class SysInfo : std::uint8_t { QSV_MS_COUNT };

// QSV_MS_COUNT: a millisecond counter that runs from an arbitrary point, its low 32 bits.
std::uint32_t DosQuerySysInfo(SysInfo what) noexcept;

// Result of opening a file: error is the system's error code (0 on success), handle the open
// handle when error is 0.
struct OpenResult {
  std::uint32_t error;
  Handle handle;
};

// Opens the file at path for reading. The handle is not inherited by programs this process
// starts.
OpenResult DosOpen(const char* path) noexcept;

// Result of one read: error is the system's error code (0 on success), read the bytes stored;
// 0 bytes without an error is the end of the file.
struct ReadResult {
  std::uint32_t error;
  std::size_t read;
};

// One read of at most count bytes from handle; an interrupted read is retried.
ReadResult DosRead(Handle handle, void* bytes, std::size_t count) noexcept;

// Closes a handle from DosOpen; returns the system's error code, 0 on success.
std::uint32_t DosClose(Handle handle) noexcept;

// A short English description of a system error code, as users of the system know it ("No such
// file or directory"); never nullptr, and valid until the next call.
const char* DosErrorText(std::uint32_t error) noexcept;

// count bytes of memory, or nullptr when there are none to be had.
void* DosAllocMem(std::size_t count) noexcept;

// Gives back memory from DosAllocMem; nullptr does nothing.
void DosFreeMem(void* memory) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_PLATFORM_PLATFORM_H
