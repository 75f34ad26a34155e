// SPDX-License-Identifier: MIT
#include "pwscramble-decode/decode_tool.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/compare.h"
#include "common/diagnostics.h"
#include "common/inputs.h"
#include "common/line_feeds.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/program.h"
#include "common/wipe.h"
#include "common/writer.h"
#include "pwscramble/pwscramble.hpp"

#ifndef PWSCRAMBLE_VERSION
#error "PWSCRAMBLE_VERSION must name the project's version"
#endif

namespace pwscramble {

namespace {

// Turns encoded lines into password lines, or only judges them, or compares one stored password
// with a typed one. RunDecodeTool settles all options first and then hands over to DecodeLines or
// Verify. Both work on one Program, which holds the output writer and the exit status that they
// raise as problems turn up. A refusal travels as a message pointer, where nullptr means the line
// is accepted.
constexpr char kProgram[] = "pwscramble-decode";

// The exit statuses described at the end are the kDecode constants of the header, so the text and
// the constants have to change together.
constexpr char kHelp[] =
    "Usage: pwscramble-decode [OPTION]... [FILE]...\n"
    "  or:  pwscramble-decode --verify=FILE\n"
    "Decode the encoded passwords in each FILE, one per line, and write each password\n"
    "followed by a line feed to standard output. With no FILE, or when FILE is -, read\n"
    "standard input. A line may end with LF or CR LF, and a UTF-8 byte-order mark at the\n"
    "start of an input is skipped; the encoded text itself is never taken from the command\n"
    "line, where other users could see it. A line that does not decode, or whose password\n"
    "is empty or holds a line feed, is reported on standard error and gets an empty output\n"
    "line, so that output line N always belongs to input line N; an input without any line\n"
    "is reported too.\n"
    "\n"
    "      --check        write no password; report each line that is not exactly what\n"
    "                     pwscramble-encode writes, or whose password is empty or holds a\n"
    "                     line feed\n"
    "      --verify=FILE  ask for a password on the terminal and tell whether it is the\n"
    "                     one that FILE's single encoded line holds; print no password\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "Exit status: 0 when every line decoded (with --check: was in the encoder's form;\n"
    "with --verify: the password was the stored one), 1 when some line or input did not\n"
    "(with --verify: the password was another), 2 for a usage error, an unreadable file,\n"
    "no terminal to ask on or a failed write.\n";

// The two literals are joined by the compiler, so PWSCRAMBLE_VERSION must expand to a quoted
// string.
constexpr char kNameAndVersion[] = "pwscramble-decode " PWSCRAMBLE_VERSION;

// Bytes kept of one line: the longest encoded text and a CR before the LF. A line with more is
// never an encoded text, so the rest of it is skipped rather than stored.
constexpr std::size_t kLineCapacity = PWSCRAMBLE_TEXT_MAX + 1;

// The message for a line whose decoding returned decoded (a size or a failure), its password
// in password; nullptr for a line that gets its password.
const char* DecodeRefusal(int decoded, const char* password) noexcept {
  // The empty password is no password a script can use, so its line counts as rejected too.
  if (decoded <= 0) return pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_ENCODED);
  // A line feed would split the password over two output lines.
  if (HoldsLineFeed(password, static_cast<std::size_t>(decoded))) return kLineFeedInPassword;
  return nullptr;
}

// The message for a line that fails --check, or nullptr. The form is tested before decoding, and
// an overflowing line is refused first because only its beginning was kept.
const char* CheckRefusal(const Line& line) noexcept {
  const std::string_view text(line.bytes, line.length);
  if (line.overflow || !IsEncoderForm(text)) return "not in the encoder's form";
  // Dereferenced below without a test, which relies on every text in the encoder's form being one
  // that Decode accepts.
  const Result<Password> password = Decode(text);
  if (password->empty()) return kBlankPassword;
  if (HoldsLineFeed(password->data(), password->size())) return kLineFeedInPassword;
  return nullptr;
}

void DecodeLines(Program& run, char* const* files, int count, bool check) noexcept {
  char lineBuffer[kLineCapacity + 1];
  LineInputs inputs(kProgram, files, count, lineBuffer, kLineCapacity);
  // The writer's error is looked at before Next, so that no further input is read once a write has
  // failed.
  for (InputEvent event; run.out().error == 0 && (event = inputs.Next()) != InputEvent::kEnd;) {
    const InputLine& input = inputs.line();
    // There is no input line here, so the continue also skips EndLine: an output line would shift
    // the numbering of all later ones.
    if (event == InputEvent::kEmptyInput) {
      Report(kProgram, input.name, ": ", kNoEncodedLine);
      run.Raise(kDecodeSomeLineRejected);
      continue;
    }
    const Line& line = input.line;
    const char* refusal = nullptr;
    if (check) {
      refusal = CheckRefusal(line);
    } else {
      // The password is decoded straight into the output buffer, and kept there only when
      // the line gets it.
      char* const password = Reserve(run.out(), kMaxDecodedLength);
      if (password == nullptr) break;
      // A line that overflowed is not decoded, since its stored part could pass for a whole text;
      // it takes the same path as a failed decoding.
      const int decoded =
          line.overflow ? PWSCRAMBLE_ERROR_NOT_ENCODED
                        : pwscramble_decode(line.bytes, line.length, password, kMaxDecodedLength);
      refusal = DecodeRefusal(decoded, password);
      // Reserved bytes become output only through Commit. For a password of 3 bytes with a line
      // feed in the middle, decoded is 3: nothing is committed, the 3 bytes are wiped, and the
      // EndLine below leaves an empty line. A negative decoded is an error code and must not reach
      // Wipe as a size.
      if (refusal == nullptr)
        Commit(run.out(), static_cast<std::size_t>(decoded));
      else if (decoded > 0)
        Wipe(password, static_cast<std::size_t>(decoded));
    }
    if (refusal != nullptr) {
      ReportLine(kProgram, input.name, input.number, refusal);
      run.Raise(kDecodeSomeLineRejected);
    }
    // Reached by refused lines too: if the second of three lines is bad, the output is password,
    // empty line, password.
    if (!check) EndLine(run.out());
  }
  // An input that could not be read raises the status even when every line that was read decoded.
  if (!inputs.allRead()) run.Raise(kDecodeTrouble);
}

// The password of file's one encoded line into password; false when it was reported.
bool ReadStoredPassword(const char* file, Password& password) noexcept {
  char text[kLineCapacity];
  const StoredLine stored = ReadStoredLine(kProgram, file, text, sizeof text);
  bool usable = false;
  if (stored.read) {
    // An overflowing line is handed on as an empty text, so that its kept beginning is never
    // decoded as if it were the whole line.
    const Result<Password> decoded =
        Decode(stored.overflow ? std::string_view() : std::string_view(text, stored.length));
    if (!decoded) {
      Report(kProgram, file, ": ", decoded.message().data());
    } else if (decoded->empty()) {
      Report(kProgram, file, ": ", kBlankPassword);
    } else {
      password = *decoded;
      usable = true;
    }
  }
  // Decoding needs no key, so the encoded text gives away as much as the password. The single exit
  // makes every path pass this wipe.
  Wipe(text, sizeof text);
  return usable;
}

// Reads the stored password before asking, so that nobody types a password for a file that cannot
// be used. Trouble with the file or the prompt raises kDecodeTrouble, a blank or wrong answer
// kDecodeSomeLineRejected.
void Verify(Program& run, const char* file) noexcept {
  Password stored;
  if (!ReadStoredPassword(file, stored)) {
    run.Raise(kDecodeTrouble);
    return;
  }
  // One byte more than the longest stored password, so that a longer answer shows as such.
  constexpr std::size_t kAnswerCapacity = kMaxDecodedLength + 1;
  char answer[kAnswerCapacity + 1];
  const PasswordResult typed = ReadPassword("Password: ", answer, kAnswerCapacity);
  if (typed.error != 0) {
    ReportPromptFailure(kProgram, typed);
    run.Raise(kDecodeTrouble);
  } else if (typed.length == 0) {
    // The stored password is not empty at this point, so a blank answer could not match; it only
    // gets a clearer message.
    Report(kProgram, kBlankPassword);
    run.Raise(kDecodeSomeLineRejected);
  } else if (SameSecret(answer, typed.length, stored.data(), stored.size(), sizeof answer)) {
    constexpr std::string_view kMatch = "password matches";
    Put(run.out(), kMatch.data(), kMatch.size());
    EndLine(run.out());
  } else {
    Report(kProgram, file, ": password does not match");
    run.Raise(kDecodeSomeLineRejected);
  }
  // The branches above do not return, so that the typed answer is wiped whatever the outcome.
  Wipe(answer, sizeof answer);
}

}  // namespace

int RunDecodeTool(CommandLineArea& area) noexcept {
  Program run(kProgram, kDecodeTrouble);
  // These keys must differ from OptionReader::kEnd, which would end the loop early, and from the
  // two standard keys in the switch.
  constexpr int kCheck = 'c';
  constexpr int kVerify = 'v';
  static constexpr struct option kOptions[] = {{"check", no_argument, nullptr, kCheck},
                                               {"verify", required_argument, nullptr, kVerify},
                                               PWSCRAMBLE_STANDARD_OPTIONS};
  bool check = false;
  const char* verify = nullptr;
  OptionReader options(kProgram, area, "", kOptions);
  for (int key; (key = options.Next()) != OptionReader::kEnd;) {
    switch (key) {
      case kCheck:
        check = true;
        break;
      case kVerify:
        // Only the pointer is kept, and a repeated --verify replaces the earlier FILE.
        verify = options.argument();
        break;
      // Help and version act as soon as they are met, so options after them are not looked at and
      // no input is read.
      case kHelpOption:
        return run.PrintText(kHelp);
      case kVersionOption:
        return run.PrintVersion(kNameAndVersion);
      default:
        return kDecodeTrouble;
    }
  }
  // Tested after the loop, so that --check is refused both before and after --verify.
  if (verify != nullptr && (check || options.operandCount() > 0)) {
    run.UsageError("--verify reads no other FILE and takes no --check");
    return run.status();
  }

  if (verify != nullptr)
    Verify(run, verify);
  else
    DecodeLines(run, options.operands(), options.operandCount(), check);
  return run.Finish();
}

}  // namespace pwscramble
