// SPDX-License-Identifier: MIT
// The system services the programs need, and nothing more. This is the only layer that calls the
// operating system; every call goes through PWSCRAMBLE_POSIX_CALL (posix_call.h), so that tests
// can build the same sources against scripted system calls.
//
// The services that the original tool was written against, each once with the name it had there:
// StartProcess: the command-line area handed to the process, WriteHandle: DosWrite,
// HandleKindOf: DosQueryHType, ExitProcess: DosExit, CatchProcessorFaults:
// DosSetExceptionHandler, MillisecondCount: DosQuerySysInfo(QSV_MS_COUNT), AllocateMemory:
// DosAllocMem, FreeMemory: DosFreeMem. The others serve the line programs and have no such name:
// OpenFile, ReadHandle, CloseHandle, ErrorText, FindMappedPlace, IsTerminal, ProtectSecrets,
// RandomBytes, ReadPassword, StatusOfPath, StatusOfHandle, CreatePendingFile, PublishPendingFile,
// DiscardPendingFile, and for pwscramble-exec ProtectSecretsUntilReplaced, OpenPipe,
// PlaceHandle, ProcessEnvironment, ReplaceProcess, MakePrivateFile, SealPrivateFile.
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

// Which signals of a failed write StartProcess sets to be ignored, so that the write reports
// the failure as an error (EPIPE, EFBIG) instead of ending the process.
enum class WriteSignals : std::uint8_t {
  kIgnored,        // SIGPIPE and SIGXFSZ: every failed write is an error (pwscramble)
  kPipeInherited,  // SIGXFSZ alone; SIGPIPE keeps the disposition the process was started with,
                   // so that a closed pipe ends a filter quietly as the shell expects, or is
                   // reported when the caller ignores SIGPIPE (the line programs)
  kInherited,      // none: a program that execs another leaves it the caller's dispositions
};

// Takes the command line handed to main and sets the dispositions of the signals of a failed
// write. Call once, first.
CommandLineArea StartProcess(int argc, char** argv, WriteSignals signals) noexcept;

// Result of one write: error is the system's error code (0 on success), written the bytes
// the handle took (fewer than asked only on a short write).
struct WriteResult {
  std::uint32_t error;
  std::size_t written;
};

// One write of count bytes to handle; an interrupted write is retried, a short one is not.
// Async-signal-safe.
WriteResult WriteHandle(Handle handle, const void* bytes, std::size_t count) noexcept;

enum class HandleKind : std::uint8_t {
  kDiskFile,    // a regular file: output may be held back and a short write is an error
  kCharDevice,  // a terminal or other character device
  kPipe,        // a pipe, FIFO or socket
  kUnknown,     // anything else, or a handle whose kind cannot be read (it is not open)
};

HandleKind HandleKindOf(Handle handle) noexcept;

// True when handle is a terminal, where someone waits for each line.
bool IsTerminal(Handle handle) noexcept;

// Ends the whole process at once with status; nothing else runs. Async-signal-safe.
[[noreturn]] void ExitProcess(int status) noexcept;

// Kinds of processor fault that the fault handler is told of.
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
using FaultHandler = void (*)(const FaultReport& report) noexcept;

// Registers handler for processor faults (invalid access, arithmetic faults, illegal
// instructions, stack overflow). The same signals sent by a process are no faults: they get the
// system's default action. Returns false when the handler could not be registered.
bool CatchProcessorFaults(FaultHandler handler) noexcept;

// Where an address lies in the files the process has mapped.
struct MappedPlace {
  bool found;            // false when no mapping of a file holds the address
  std::uint64_t offset;  // the address's offset into that file
  std::uint64_t device;  // with inode, names the file
  std::uint64_t inode;
};

// The mapping that holds address, read from the system's list of the process's mappings.
// Async-signal-safe.
MappedPlace FindMappedPlace(std::uintptr_t address) noexcept;

// A millisecond counter that runs from an arbitrary point, its low 32 bits.
std::uint32_t MillisecondCount() noexcept;

// Result of opening a file: error is the system's error code (0 on success), handle the open
// handle when error is 0.
struct OpenResult {
  std::uint32_t error;
  Handle handle;
};

// Opens the file at path for reading. The handle is not inherited by programs this process
// starts.
OpenResult OpenFile(const char* path) noexcept;

// Result of one read: error is the system's error code (0 on success), read the bytes stored;
// 0 bytes without an error is the end of the file.
struct ReadResult {
  std::uint32_t error;
  std::size_t read;
};

// One read of at most count bytes from handle; an interrupted read is retried.
ReadResult ReadHandle(Handle handle, void* bytes, std::size_t count) noexcept;

// Closes a handle from OpenFile; returns the system's error code, 0 on success.
std::uint32_t CloseHandle(Handle handle) noexcept;

// A short English description of a system error code, as users of the system know it ("No such
// file or directory"); never nullptr, and valid until the next call.
const char* ErrorText(std::uint32_t error) noexcept;

// count bytes of memory, or nullptr when there are none to be had.
void* AllocateMemory(std::size_t count) noexcept;

// Gives back memory from AllocateMemory; nullptr does nothing.
void FreeMemory(void* memory) noexcept;

// Keeps the process's memory out of reach: no core file is written (a core size limit of 0) and
// the process is not dumpable, so that other processes of the same user can neither trace it nor
// read its /proc/PID/mem. Call first in main, before any password is in memory. Neither call can
// fail for a process that lowers its own limit and gives up its own dumpable state.
void ProtectSecrets() noexcept;

// What a path names, the last component not followed if it is a symbolic link: error is the
// system's error code of a failed look (0 also when nothing is there).
struct PathStatus {
  std::uint32_t error;
  bool exists;
  bool regular;               // a regular file
  std::uint32_t permissions;  // its permission bits (mode & 07777)
  std::uint32_t owner;        // its user ID
  std::uint32_t group;        // its group ID
};

PathStatus StatusOfPath(const char* path) noexcept;

// StatusOfPath for the file an open handle reads (fstat).
PathStatus StatusOfHandle(Handle handle) noexcept;

// A file being written that is to replace another whole or not at all.
struct PendingFile {
  Handle handle;  // open for writing
  bool named;     // temporary is its name; else it has none yet
  char temporary[4096];
};

// Makes file, a new file in the folder of path with the permission bits given (whatever the
// umask), that nothing can open by a name: nothing of it stays behind when the process ends
// before PublishPendingFile, by a failure or a signal. Where the file system has no unnamed files
// it gets a hidden name beside path (".NAME.XXXXXX"), which DiscardPendingFile removes, and so
// does SIGHUP, SIGINT, SIGPIPE or SIGTERM before it ends the process by its default action (a
// signal the process was started with ignored stays ignored). When replaced (what StatusOfPath
// saw at path) is a file, the new one gets its owner and group as far as the process may give
// them, but not in a folder that others may write, where anyone could have put a file: there a
// file owned neither by the process's user nor by the folder's owner gives neither. Returns the
// system's error code, 0 on success.
std::uint32_t CreatePendingFile(PendingFile& file, const char* path, std::uint32_t permissions,
                                const PathStatus& replaced) noexcept;

// Result of PublishPendingFile: error is the system's error code (0 on success), replaced whether
// the file is in path's place; an error with replaced true is the folder's failed sync.
struct PublishResult {
  std::uint32_t error;
  bool replaced;
};

// Writes file to the disk, puts it in path's place in one step (rename), closes it and writes
// the folder's new entry to the disk; a reader of path sees the old file or the new one, never a
// part. On a failure before the rename, file is discarded and path is as it was.
PublishResult PublishPendingFile(PendingFile& file, const char* path) noexcept;

// Closes file and removes what was made of it.
void DiscardPendingFile(PendingFile& file) noexcept;

// ProtectSecrets for a program that ends by handing the process over to another
// (ReplaceProcess): not dumpable, and no core file, until then. Only the soft core size limit is
// lowered, and ReplaceProcess puts back the one the process was started with, so that the other
// program starts with the limits the caller gave; the exec makes it dumpable again, as any
// program is. Call first in main.
void ProtectSecretsUntilReplaced() noexcept;

// Result of opening a pipe: error is the system's error code (0 on success), read and write its
// ends when error is 0.
struct PipeResult {
  std::uint32_t error;
  Handle read;
  Handle write;
};

// A pipe whose ends are not inherited by a program that replaces the process, unless PlaceHandle
// puts one there.
PipeResult OpenPipe() noexcept;

// Makes from the handle to of the program that replaces the process: whatever to was is closed,
// from is closed unless it is to; returns the system's error code, 0 on success. An interrupted
// or busy dup2 is tried again, a few times at most, and then that error is returned.
std::uint32_t PlaceHandle(Handle from, Handle to) noexcept;

// Result of making a private file: error is the system's error code (0 on success), handle the
// file open for reading and writing and path the name that opens it, when error is 0.
struct PrivateFileResult {
  std::uint32_t error;
  Handle handle;
  char path[40];
};

// An empty regular file of mode 0600 in memory (memfd_create), on no disk and with no name in
// any folder, for a program that takes a password only as a path. path is
// "/proc/PID/fd/HANDLE" with this process's id, which the program that replaces the process
// keeps: while that program runs, the path opens the file for it and for its children, whether
// they inherited the handle or not, and for the other processes of its user and root, as its
// /proc/PID/environ. The handle is 3 or above
// and is not inherited by that program unless PlaceHandle(handle, handle) puts it there; the
// file is gone once every handle on it is closed. Fails where the system has no such files, no
// seals for them, or no /proc that opens them; nothing is then made.
PrivateFileResult MakePrivateFile() noexcept;

// Once the bytes are written to the file of MakePrivateFile: sets its position back to the
// start and seals it, so that nobody can write, shrink, grow or unseal it. Returns the system's
// error code, 0 on success.
std::uint32_t SealPrivateFile(Handle handle) noexcept;

// The process's environment: "NAME=value" texts, the last pointer nullptr.
char* const* ProcessEnvironment() noexcept;

// Runs program in place of this process, with arguments (the first the name it is started by,
// the last pointer nullptr) and environment; a program name without a slash is looked for in
// the directories of PATH, as a shell does. Returns only when that fails, with the system's error
// code (ENOENT when there is no such program).
std::uint32_t ReplaceProcess(const char* program, char* const* arguments,
                             char* const* environment) noexcept;

// Fills count bytes from the system's random source (getrandom); returns the system's error
// code, 0 when every byte was filled.
std::uint32_t RandomBytes(void* bytes, std::size_t count) noexcept;

// Result of a password prompt: error is the system's error code (0 on success), noTerminal true
// when the process has no terminal to ask on, length the bytes of the line read.
struct PasswordResult {
  std::uint32_t error;
  bool noTerminal;
  std::size_t length;
};

// Writes prompt to the process's terminal (/dev/tty, never standard input) and reads one line
// from it with echo off: at most capacity bytes are kept in bytes, then a zero byte (bytes holds
// capacity + 1); a longer line is cut to capacity. End of input gives the empty line. The
// terminal's settings are put back on return, and before SIGALRM, SIGHUP, SIGINT, SIGPIPE,
// SIGQUIT or SIGTERM ends the process by its default action or SIGTSTP, SIGTTIN or SIGTTOU stops
// it, and before SIGSEGV or SIGBUS, a fault or one sent, ends it by its default action; after a
// stop the prompt is written again. The line cannot hold a zero byte.
PasswordResult ReadPassword(const char* prompt, char* bytes, std::size_t capacity) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_PLATFORM_PLATFORM_H
