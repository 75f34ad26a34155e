#include "cli/decode_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pwscramble/codec.h"
#include "pwscramble/text.h"

#ifndef PWSCRAMBLE_VERSION
#error "PWSCRAMBLE_VERSION must name the project's version"
#endif

namespace pwscramble {

namespace {

constexpr char kProgram[] = "pwscramble-decode";

constexpr char kHelp[] =
    "Usage: pwscramble-decode [FILE]...\n"
    "Decode the encoded passwords in each FILE, one per line, and write each password\n"
    "followed by a line feed to standard output. With no FILE, or when FILE is -, read\n"
    "standard input. A line may end with LF or CR LF; the encoded text itself is never\n"
    "taken from the command line, where other users could see it.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 when every line decoded, 1 when some line was not an encoded password,\n"
    "2 for an unknown option, an unreadable file or a failed write.\n";

constexpr char kVersion[] = "pwscramble-decode " PWSCRAMBLE_VERSION "\n";

// Bytes kept of one line: the longest encoded text and a CR before the LF. A line with more is
// never an encoded text, so the rest of it is skipped rather than stored.
constexpr std::size_t kLineCapacity = kMaxEncodedDigits + 1;

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kOutputCapacity = 4096;

// The buffers hold passwords and encoded texts; they are cleared before they go out of use.
void Wipe(void* bytes, std::size_t count) noexcept {
  volatile auto* byte = static_cast<volatile unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i)
    byte[i] = 0;
}

// A write that made no progress and named no error: reported with a text of its own.
constexpr std::uint32_t kNoProgress = UINT32_MAX;

// Writes all count bytes to handle, continuing after short writes; returns the system's error
// code of the write that failed, 0 when all were written.
std::uint32_t WriteAll(Handle handle, const void* bytes, std::size_t count) noexcept {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const WriteResult result = DosWrite(handle, next, count);
    if (result.error != 0) return result.error;
    if (result.written == 0) return kNoProgress;
    next += result.written;
    count -= result.written;
  }
  return 0;
}

// Standard output: written when the buffer fills and at the end, and after every line when it
// is a terminal, where someone waits for each password. After the first failed write nothing
// more is written.
struct Output {
  bool flushEachLine;
  std::uint32_t error;
  std::size_t fill;
  char bytes[kOutputCapacity];
};

void Flush(Output& out) noexcept {
  if (out.error == 0 && out.fill > 0) out.error = WriteAll(kStandardOutput, out.bytes, out.fill);
  Wipe(out.bytes, out.fill);
  out.fill = 0;
}

void Put(Output& out, const void* bytes, std::size_t count) noexcept {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0 && out.error == 0) {
    if (out.fill == kOutputCapacity) Flush(out);
    const std::size_t room = kOutputCapacity - out.fill;
    const std::size_t part = count < room ? count : room;
    std::memcpy(out.bytes + out.fill, next, part);
    out.fill += part;
    next += part;
    count -= part;
  }
}

// One message line for standard error, sent in one write unless it is very long.
struct Message {
  std::size_t fill;
  char bytes[512];
};

void Add(Message& message, const char* text, std::size_t count) noexcept {
  while (count > 0) {
    if (message.fill == sizeof message.bytes) {
      WriteAll(kStandardError, message.bytes, message.fill);
      message.fill = 0;
    }
    const std::size_t room = sizeof message.bytes - message.fill;
    const std::size_t part = count < room ? count : room;
    std::memcpy(message.bytes + message.fill, text, part);
    message.fill += part;
    text += part;
    count -= part;
  }
}

void Add(Message& message, const char* text) noexcept {
  Add(message, text, std::strlen(text));
}

void AddNumber(Message& message, std::uint64_t value) noexcept {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Add(message, digits + sizeof digits - count, count);
}

// Writes "pwscramble-decode: " and the parts given, then a line end, to standard error; a
// failure to do so has nowhere to be reported.
void Report(const char* first, const char* second = nullptr, const char* third = nullptr) noexcept {
  Message message;
  message.fill = 0;
  Add(message, kProgram);
  Add(message, ": ");
  for (const char* part : {first, second, third})
    if (part != nullptr) Add(message, part);
  Add(message, "\n");
  WriteAll(kStandardError, message.bytes, message.fill);
}

void ReportRejectedLine(const char* name, std::uint64_t lineNumber) noexcept {
  Message message;
  message.fill = 0;
  Add(message, kProgram);
  Add(message, ": ");
  Add(message, name);
  Add(message, ":");
  AddNumber(message, lineNumber);
  Add(message, ": not an encoded password\n");
  WriteAll(kStandardError, message.bytes, message.fill);
}

void ReportWriteError(std::uint32_t error) noexcept {
  Report("write error: ", error == kNoProgress ? "no bytes written" : DosErrorText(error));
}

struct Run {
  Output out;
  int status;
};

void Raise(Run& run, int status) noexcept {
  if (status > run.status) run.status = status;
}

// One input line without its LF: length bytes at line, which has room for one more; overflow
// when the line had more bytes than it holds.
void DecodeLine(Run& run, char* line, std::size_t length, bool overflow, const char* name,
                std::uint64_t lineNumber) noexcept {
  if (!overflow && length > 0 && line[length - 1] == '\r') --length;
  ShortText password;
  MakeEmpty(password);
  // A zero byte would end the text early, so that a damaged line could pass for a shorter one.
  if (!overflow && length <= kMaxEncodedDigits && std::memchr(line, '\0', length) == nullptr) {
    line[length] = '\0';
    password = DecodePassword(line);
  }
  if (Length(password) == 0) {
    ReportRejectedLine(name, lineNumber);
    Raise(run, kDecodeSomeLineRejected);
    return;
  }
  Put(run.out, password.bytes + 1, Length(password));
  Put(run.out, "\n", 1);
  Wipe(password.bytes, sizeof password.bytes);
  if (run.out.flushEachLine) Flush(run.out);
}

// Decodes every line that handle yields. Returns the system's error code of a failed read, 0
// at the end of the input or after a failed write (which run.out holds).
std::uint32_t DecodeInput(Run& run, Handle handle, const char* name) noexcept {
  char chunk[kReadChunk];
  char line[kLineCapacity + 1];
  std::size_t length = 0;
  bool overflow = false;
  std::uint64_t lineNumber = 0;
  std::uint32_t error = 0;
  while (run.out.error == 0) {
    const ReadResult result = DosRead(handle, chunk, sizeof chunk);
    if (result.error != 0) {
      error = result.error;
      break;
    }
    if (result.read == 0) {
      // The last line may lack its LF.
      if (length > 0 || overflow) DecodeLine(run, line, length, overflow, name, ++lineNumber);
      break;
    }
    const char* next = chunk;
    const char* const end = chunk + result.read;
    while (next < end && run.out.error == 0) {
      const auto* lf = static_cast<const char*>(std::memchr(next, '\n', std::size_t(end - next)));
      const char* const stop = lf != nullptr ? lf : end;
      const auto count = static_cast<std::size_t>(stop - next);
      const std::size_t room = kLineCapacity - length;
      std::memcpy(line + length, next, count < room ? count : room);
      length += count < room ? count : room;
      overflow = overflow || count > room;
      if (lf == nullptr) break;
      DecodeLine(run, line, length, overflow, name, ++lineNumber);
      length = 0;
      overflow = false;
      next = lf + 1;
    }
  }
  Wipe(chunk, sizeof chunk);
  Wipe(line, sizeof line);
  return error;
}

void DecodeFile(Run& run, const char* name) noexcept {
  if (std::strcmp(name, "-") == 0) {
    const std::uint32_t error = DecodeInput(run, kStandardInput, "stdin");
    if (error != 0) {
      Report("stdin: ", DosErrorText(error));
      Raise(run, kDecodeTrouble);
    }
    return;
  }
  const OpenResult opened = DosOpen(name);
  if (opened.error != 0) {
    Report(name, ": ", DosErrorText(opened.error));
    Raise(run, kDecodeTrouble);
    return;
  }
  const std::uint32_t error = DecodeInput(run, opened.handle, name);
  if (error != 0) {
    Report(name, ": ", DosErrorText(error));
    Raise(run, kDecodeTrouble);
  }
  DosClose(opened.handle);
}

bool IsOption(const char* argument) noexcept {
  return argument[0] == '-' && argument[1] != '\0';
}

// Writes text to standard output for --help and --version; the status to end with.
int PrintAndEnd(Run& run, const char* text) noexcept {
  Put(run.out, text, std::strlen(text));
  Flush(run.out);
  if (run.out.error == 0) return kDecodeAllDecoded;
  ReportWriteError(run.out.error);
  return kDecodeTrouble;
}

}  // namespace

int RunDecodeTool(const CommandLineArea& area) noexcept {
  Run run;
  run.out.flushEachLine = DosQueryHType(kStandardOutput) == HandleType::kCharDevice;
  run.out.error = 0;
  run.out.fill = 0;
  run.status = kDecodeAllDecoded;

  // Options may stand anywhere before "--", as with the usual command-line tools.
  bool help = false;
  bool version = false;
  int files = 0;
  bool optionsEnded = false;
  for (int i = 0; i < area.argumentCount; ++i) {
    const char* argument = area.arguments[i];
    if (optionsEnded || !IsOption(argument)) {
      ++files;
    } else if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      help = true;
    } else if (std::strcmp(argument, "--version") == 0) {
      version = true;
    } else {
      Report("unknown option '", argument, "'");
      constexpr char kHint[] = "Try 'pwscramble-decode --help' for more information.\n";
      WriteAll(kStandardError, kHint, sizeof kHint - 1);
      return kDecodeTrouble;
    }
  }
  if (help) return PrintAndEnd(run, kHelp);
  if (version) return PrintAndEnd(run, kVersion);

  if (files == 0) DecodeFile(run, "-");
  optionsEnded = false;
  for (int i = 0; i < area.argumentCount && run.out.error == 0; ++i) {
    const char* argument = area.arguments[i];
    if (optionsEnded || !IsOption(argument))
      DecodeFile(run, argument);
    else if (std::strcmp(argument, "--") == 0)
      optionsEnded = true;
  }

  Flush(run.out);
  if (run.out.error != 0) {
    ReportWriteError(run.out.error);
    Raise(run, kDecodeTrouble);
  }
  return run.status;
}

}  // namespace pwscramble
