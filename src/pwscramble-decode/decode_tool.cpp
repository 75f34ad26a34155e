// SPDX-License-Identifier: MIT
#include "pwscramble-decode/decode_tool.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/diagnostics.h"
#include "common/inputs.h"
#include "common/options.h"
#include "common/writer.h"
#include "pwscramble/pwscramble.hpp"

#ifndef PWSCRAMBLE_VERSION
#error "PWSCRAMBLE_VERSION must name the project's version"
#endif

namespace pwscramble {

namespace {

constexpr char kProgram[] = "pwscramble-decode";

constexpr char kHelp[] =
    "Usage: pwscramble-decode [OPTION]... [FILE]...\n"
    "Decode the encoded passwords in each FILE, one per line, and write each password\n"
    "followed by a line feed to standard output. With no FILE, or when FILE is -, read\n"
    "standard input. A line may end with LF or CR LF; the encoded text itself is never\n"
    "taken from the command line, where other users could see it. A line that does not\n"
    "decode is reported on standard error and gets an empty output line, so that output\n"
    "line N always belongs to input line N.\n"
    "\n"
    "      --check    write no password; report each line that is not exactly what\n"
    "                 pwscramble-encode writes, or that holds the empty password\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 when every line decoded (with --check: was in the encoder's form),\n"
    "1 when some line did not, 2 for an unknown option, an unreadable file or a failed\n"
    "write.\n";

constexpr char kVersion[] = "pwscramble-decode " PWSCRAMBLE_VERSION "\nLicense MIT\n";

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

void DecodeLine(void* context, const Line& line, const char* name,
                std::uint64_t lineNumber) noexcept {
  Run& run = *static_cast<Run*>(context);
  // The empty password is no password a script can use, so its line counts as rejected too.
  const Result<Password> password =
      Decode(line.overflow ? std::string_view() : std::string_view(line.bytes, line.length));
  if (password && !password->empty()) {
    Put(run.out, password->data(), password->size());
  } else {
    ReportLine(kProgram, name, lineNumber, pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_ENCODED));
    Raise(run, kDecodeSomeLineRejected);
  }
  EndLine(run.out);
}

void CheckLine(void* context, const Line& line, const char* name,
               std::uint64_t lineNumber) noexcept {
  const std::string_view text(line.bytes, line.length);
  if (line.overflow || !IsEncoderForm(text)) {
    ReportLine(kProgram, name, lineNumber, "not in the encoder's form");
  } else if (Decode(text)->empty()) {
    // The encoder's form of the empty password, which decoding rejects as no usable password.
    ReportLine(kProgram, name, lineNumber, "blank password");
  } else {
    return;
  }
  Raise(*static_cast<Run*>(context), kDecodeSomeLineRejected);
}

}  // namespace

int RunDecodeTool(CommandLineArea& area) noexcept {
  Run run;
  OpenWriter(run.out, kStandardOutput);
  run.status = kDecodeAllDecoded;

  bool check = false;
  bool help = false;
  bool version = false;
  const Option options[] = {{"--check", &check}, {"--help", &help}, {"--version", &version}};
  const int files = ParseOptions(kProgram, area, options);
  if (files < 0) return kDecodeTrouble;
  if (help || version) {
    return PrintText(kProgram, run.out, help ? kHelp : kVersion) ? kDecodeAllDecoded
                                                                 : kDecodeTrouble;
  }

  char lineBuffer[kLineCapacity + 1];
  const LineInputs inputs = {kProgram, area.arguments, files, lineBuffer, kLineCapacity, &run.out};
  if (!ReadLines(inputs, check ? CheckLine : DecodeLine, &run)) Raise(run, kDecodeTrouble);

  Flush(run.out);
  if (run.out.error != 0) {
    ReportWriteError(kProgram, run.out.error);
    Raise(run, kDecodeTrouble);
  }
  return run.status;
}

}  // namespace pwscramble
