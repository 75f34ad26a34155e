#include "pwscramble-decode/decode_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/diagnostics.h"
#include "common/line_reader.h"
#include "common/wipe.h"
#include "common/writer.h"
#include "pwscramble/pwscramble.hpp"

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
constexpr std::size_t kLineCapacity = PWSCRAMBLE_TEXT_MAX + 1;

struct Run {
  BufferedWriter out;
  int status;
};

void Raise(Run& run, int status) noexcept {
  if (status > run.status) run.status = status;
}

void DecodeLine(Run& run, Line line, const char* name, std::uint64_t lineNumber) noexcept {
  if (!line.overflow && line.length > 0 && line.bytes[line.length - 1] == '\r') --line.length;
  // The empty password is no password a script can use, so its line counts as rejected too.
  const std::optional<Password> password =
      line.overflow ? std::nullopt : Decode(std::string_view(line.bytes, line.length));
  if (!password || password->empty()) {
    ReportLine(kProgram, name, lineNumber, "not an encoded password");
    Raise(run, kDecodeSomeLineRejected);
    return;
  }
  Put(run.out, password->data(), password->size());
  EndLine(run.out);
}

// Decodes every line that handle yields, until its end or a failed write (which run.out
// holds). Returns the system's error code of a failed read, else 0.
std::uint32_t DecodeInput(Run& run, Handle handle, const char* name) noexcept {
  char lineBuffer[kLineCapacity + 1];
  LineReader reader(handle, lineBuffer, kLineCapacity);
  std::uint64_t lineNumber = 0;
  Line line;
  while (run.out.error == 0) {
    const LineStatus status = reader.Next(line);
    if (status == LineStatus::kEnd) break;
    if (status == LineStatus::kReadError) return reader.error();
    DecodeLine(run, line, name, ++lineNumber);
  }
  return 0;
}

void DecodeFile(Run& run, const char* name) noexcept {
  const bool standardInput = std::strcmp(name, "-") == 0;
  const char* const shownName = standardInput ? "stdin" : name;
  Handle handle = kStandardInput;
  if (!standardInput) {
    const OpenResult opened = OpenFile(name);
    if (opened.error != 0) {
      ReportFileError(kProgram, shownName, opened.error);
      Raise(run, kDecodeTrouble);
      return;
    }
    handle = opened.handle;
  }
  const std::uint32_t error = DecodeInput(run, handle, shownName);
  if (error != 0) {
    ReportFileError(kProgram, shownName, error);
    Raise(run, kDecodeTrouble);
  }
  if (!standardInput) CloseHandle(handle);
}

bool IsOption(const char* argument) noexcept {
  return argument[0] == '-' && argument[1] != '\0';
}

// Writes text to standard output for --help and --version; the status to end with.
int PrintAndEnd(Run& run, const char* text) noexcept {
  Put(run.out, text, std::strlen(text));
  Flush(run.out);
  if (run.out.error == 0) return kDecodeAllDecoded;
  ReportWriteError(kProgram, run.out.error);
  return kDecodeTrouble;
}

}  // namespace

int RunDecodeTool(const CommandLineArea& area) noexcept {
  Run run;
  OpenWriter(run.out, kStandardOutput);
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
      Report(kProgram, "unknown option '", argument, "'");
      ReportUsageHint(kProgram);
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
    ReportWriteError(kProgram, run.out.error);
    Raise(run, kDecodeTrouble);
  }
  return run.status;
}

}  // namespace pwscramble
