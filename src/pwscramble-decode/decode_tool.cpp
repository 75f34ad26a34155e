// SPDX-License-Identifier: MIT
#include "pwscramble-decode/decode_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/compare.h"
#include "common/decimal.h"
#include "common/diagnostics.h"
#include "common/inputs.h"
#include "common/line_feeds.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/program.h"
#include "common/stored_file.h"
#include "common/wipe.h"
#include "common/writer.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {

namespace {

// Turns encoded lines into password lines, or only judges them, or compares one stored password
// with a typed one. RunDecodeTool settles all options first and then hands over to DecodeLines or
// Verify. Both work on one Program, which holds the output writer and the exit status that they
// raise as problems turn up. A refusal travels as a message pointer, where nullptr means the line
// is accepted.
constexpr char kProgram[] = "pwscramble-decode";

constexpr char kHelp[] =
    "Usage: pwscramble-decode [OPTION]... [FILE]...\n"
    "  or:  pwscramble-decode --verify=FILE [--password-fd=N] [--sealed]\n"
    "Decode the encoded passwords in each FILE, one per line, and write each password\n"
    "followed by a line feed to standard output. With no FILE, or when FILE is -, read\n"
    "standard input. A line may end with LF or CR LF, and a UTF-8 byte-order mark at the\n"
    "start of an input is skipped; blank lines at the end of an input are no lines. The\n"
    "encoded text itself is never taken from the command line, where other users could\n"
    "see it. A line that does not decode, a blank line before another, a line that holds\n"
    "a blank or tab or starts with #, and a line whose password is empty or holds a line\n"
    "feed are reported on standard error with their line numbers and get an empty output\n"
    "line, so that output line N always belongs to input line N; an input without any\n"
    "line is reported too. A FILE that others can read is warned of.\n"
    "\n"
    "      --check        write no password; for each line in the encoder's form write\n"
    "                     FILE:N: sealed or FILE:N: not sealed, and report each line\n"
    "                     that is not exactly what pwscramble-encode writes, or whose\n"
    "                     password is empty or holds a line feed\n"
    "      --sealed       refuse a line whose seal does not hold: damaged, or written by\n"
    "                     an encoder that does not seal its lines\n"
    "      --verify=FILE  ask for a password on the terminal and tell whether it is the\n"
    "                     one that FILE's single encoded line holds; print no password\n"
    "      --password-fd=N  with --verify, read the password from descriptor N instead\n"
    "                     (0: standard input): one line, without a prompt\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "Exit status: 0 when every line decoded (with --check: was in the encoder's form;\n"
    "with --verify: the password was the stored one), 1 when some line or input did not\n"
    "(with --verify: the password was another, or blank), 2 for a usage error, an\n"
    "unreadable file, no terminal to ask on, no password to read or a failed write.\n";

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

constexpr char kNotInEncoderForm[] = "not in the encoder's form";

// For an operand of digits alone that names no file, which is most likely an encoded line: the
// message does not repeat it, since it is a secret already shown on a command line.
constexpr char kDigitsGiven[] =
    "an argument of digits names no file: encoded lines are read from files or standard "
    "input, never from the command line";

const char* CheckRefusal(const Line& line) noexcept {
  const std::string_view text(line.bytes, line.length);
  if (line.overflow || !IsEncoderForm(text)) return kNotInEncoderForm;
  const Result<Password> password = Decode(text);
  if (password->empty()) return kBlankPassword;
  if (HoldsLineFeed(password->data(), password->size())) return kLineFeedInPassword;
  return nullptr;
}

// What a run of the batch mode does with each line.
struct LineMode {
  bool check;   // write no password; report the lines not in the encoder's form, and the seal
  bool sealed;  // refuse a line whose seal does not hold
};

// An input's blank lines, held back until the input shows whether a line follows them: blank
// lines at an input's end, which editors leave, are no lines.
struct HeldBlanks {
  const char* name = nullptr;  // the input they are in; nullptr before the first line
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  // Whether a line that is not blank was read from the input, once it has a line: else the
  // lines held are all of the input's, from its first. Told by the count, which spares a store
  // on every line.
  bool anyLine() const noexcept { return count == 0 || first != 1; }
};

// The rare paths of the loop of lines are out of it, which then keeps its registers for the
// lines that decode.

// Refuses the blank lines held back, a line having come after them: each keeps its output line.
[[gnu::noinline]] void RefuseHeldBlanksNow(Program& run, HeldBlanks& held,
                                           const LineMode& mode) noexcept {
  const char* const refusal =
      mode.check ? kNotInEncoderForm : pwscramble_strerror(PWSCRAMBLE_ERROR_BLANK_BEFORE);
  for (std::uint64_t i = 0; i < held.count && run.out().error == 0; ++i) {
    ReportLine(kProgram, held.name, held.first + i, refusal);
    run.Raise(kDecodeSomeLineRejected);
    if (!mode.check) EndLine(run.out());
  }
  held.count = 0;
}

void RefuseHeldBlanks(Program& run, HeldBlanks& held, const LineMode& mode) noexcept {
  if (held.count == 0) return;  // the usual case, every line, with no call for the message
  RefuseHeldBlanksNow(run, held, mode);
}

// Ends what is held of the input that has ended: one of blank lines alone stores no password.
[[gnu::noinline]] void EndInput(Program& run, HeldBlanks& held) noexcept {
  if (held.name != nullptr && !held.anyLine()) {
    Report(kProgram, held.name, ": ", kNoEncodedLine);
    run.Raise(kDecodeSomeLineRejected);
  }
  held = {};
}

// Writes "name:number: sealed" or "name:number: not sealed" for --check; false when the line
// is refused for it, with --sealed.
bool ReportSeal(Program& run, const Line& line, const InputLine& input,
                const LineMode& mode) noexcept {
  const bool isSealed = IsSealed(std::string_view(line.bytes, line.length));
  char number[kMaxDecimalDigits];
  const auto digits = static_cast<std::size_t>(AppendDecimal(number, input.number) - number);
  const std::string_view name = input.name;
  const std::string_view verdict = isSealed ? ": sealed" : ": not sealed";
  Put(run.out(), name.data(), name.size());
  Put(run.out(), ":", 1);
  Put(run.out(), number, digits);
  Put(run.out(), verdict.data(), verdict.size());
  EndLine(run.out());
  return isSealed || !mode.sealed;
}

// Ends the input before an empty one, and reports the empty one.
[[gnu::noinline]] void EndEmptyInput(Program& run, HeldBlanks& held, const char* name) noexcept {
  EndInput(run, held);
  Report(kProgram, name, ": ", kNoEncodedLine);
  run.Raise(kDecodeSomeLineRejected);
}

// Reports a line that gets no password.
[[gnu::noinline]] void RefuseLine(Program& run, const InputLine& input,
                                  const char* refusal) noexcept {
  ReportLine(kProgram, input.name, input.number, refusal);
  run.Raise(kDecodeSomeLineRejected);
}

void DecodeLines(Program& run, char* const* files, int count, const LineMode& mode) noexcept {
  char lineBuffer[kLineCapacity + 1];
  // A blank stops a clean line, so that a clean line is known to hold none.
  LineInputs inputs(kProgram, files, count, lineBuffer, kLineCapacity, LineReader::kGraphic);
  inputs.WarnOfExposedFiles();
  inputs.HintForNamesOfDigits(kDigitsGiven);
  HeldBlanks held;
  // A failed write ends the lines. Only the lines that write say whether one failed, so that no
  // other line tests it.
  for (Line line;;) {
    const InputEvent event = inputs.Next(line);
    if (event == InputEvent::kEnd) break;
    const InputLine& input = inputs.line();
    if (event == InputEvent::kEmptyInput) {
      EndEmptyInput(run, held, input.name);
      continue;
    }
    if (event == InputEvent::kFirstLine) {
      EndInput(run, held);
      held.name = input.name;
    }
    const std::string_view text(line.bytes, line.length);
    // Each line is judged as the one line of a stored file is, so that every file that
    // pwscramble-exec takes passes here too. A line that starts with neither a blank nor '#'
    // and holds no blank is one the rule takes, as far as it decodes: a tab never decodes, and
    // such a line is judged again when it does not. A clean line holds no blank, which spares
    // the search. Every other line is one that the rule refuses, or a blank one.
    const bool plain =
        line.length > 0 && line.bytes[0] != '#' &&
        (line.clean || (line.bytes[0] != '\t' && !HoldsByte(line.bytes, line.length, ' ')));
    int shape = 0;
    if (!plain) {
      shape = pwscramble_find_stored(line.bytes, line.length, nullptr, nullptr);
      if (shape == PWSCRAMBLE_ERROR_NO_LINE) {
        if (held.count++ == 0) held.first = input.number;
        continue;
      }
    }
    RefuseHeldBlanks(run, held, mode);
    const char* refusal = nullptr;
    if (mode.check) {
      refusal = CheckRefusal(line);
      if (refusal == nullptr && !ReportSeal(run, line, input, mode))
        refusal = pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_SEALED);
    } else if (!plain) {
      // The self-test line holds blanks, and its own hint says more than theirs.
      refusal = pwscramble_strerror(IsSelfTestLine(text) ? PWSCRAMBLE_ERROR_SELF_TEST_LINE : shape);
    } else {
      // The password is decoded straight into the output buffer, and kept there only when
      // the line gets it. An overflowing line needs no test of its own: what is kept of it is
      // more than the longest text and no line end, which never decodes.
      static_assert(kLineCapacity > PWSCRAMBLE_TEXT_MAX);
      char* const password = Reserve(run.out(), kMaxDecodedLength);
      if (password == nullptr) break;
      const int decoded = pwscramble_decode(line.bytes, line.length, password, kMaxDecodedLength);
      refusal = DecodeRefusal(decoded, password);
      if (decoded < 0) {
        const int judged = pwscramble_find_stored(line.bytes, line.length, nullptr, nullptr);
        if (judged < 0) refusal = pwscramble_strerror(judged);
      }
      if (refusal == nullptr && mode.sealed && !IsSealed(text))
        refusal = pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_SEALED);
      if (refusal == nullptr) {
        if (!CommitLine(run.out(), static_cast<std::size_t>(decoded))) break;
        continue;
      }
      if (decoded > 0) Wipe(password, static_cast<std::size_t>(decoded));
    }
    if (refusal != nullptr) RefuseLine(run, input, refusal);
    if (!mode.check) EndLine(run.out());
    if (run.out().error != 0) break;
  }
  if (run.out().error == 0) EndInput(run, held);
  if (!inputs.allRead()) run.Raise(kDecodeTrouble);
}

// Where --verify takes the password to compare with the stored one.
struct VerifyRequest {
  const char* file = nullptr;
  bool sealed = false;
  Handle passwordHandle = -1;  // -1: asked for at the terminal
};

// One line from handle into bytes, which hold capacity bytes and one more, without its LF or
// CR LF, as ReadPassword gives it: a longer line keeps capacity bytes. Nothing at all to read
// sets noTerminal, as there is nobody to ask.
PasswordResult ReadPasswordLine(Handle handle, char* bytes, std::size_t capacity) noexcept {
  // Room for the bytes kept and a CR LF, so that a line of capacity bytes shows whole.
  char line[kMaxDecodedLength + 3];
  const std::size_t room = capacity + 2 < sizeof line ? capacity + 2 : sizeof line;
  std::size_t filled = 0;
  const char* feed = nullptr;
  PasswordResult result = {0, false, 0};
  while (feed == nullptr && filled < room) {
    const ReadResult read = ReadHandle(handle, line + filled, room - filled);
    result.error = read.error;
    if (read.error != 0 || read.read == 0) break;
    feed = static_cast<const char*>(std::memchr(line + filled, '\n', read.read));
    filled += read.read;
  }
  std::size_t length = feed != nullptr ? static_cast<std::size_t>(feed - line) : filled;
  if (feed != nullptr && length > 0 && line[length - 1] == '\r') --length;
  if (length > capacity) length = capacity;
  if (result.error == 0) {
    result.noTerminal = filled == 0;
    result.length = length;
    std::memcpy(bytes, line, length);
  }
  bytes[result.length] = '\0';
  Wipe(line, sizeof line);
  return result;
}

void Verify(Program& run, const VerifyRequest& request) noexcept {
  Password stored;
  const StoredPassword read = ReadStoredPassword(kProgram, request.file, request.sealed, stored);
  if (!read.usable) {
    run.Raise(kDecodeTrouble);
    return;
  }
  // One byte more than the longest stored password, so that a longer answer shows as such.
  constexpr std::size_t kAnswerCapacity = kMaxDecodedLength + 1;
  char answer[kAnswerCapacity + 1];
  const bool fromHandle = request.passwordHandle >= 0;
  const PasswordResult typed =
      fromHandle ? ReadPasswordLine(request.passwordHandle, answer, kAnswerCapacity)
                 : ReadPassword("Password: ", answer, kAnswerCapacity);
  if (fromHandle && typed.noTerminal) {
    Report(kProgram, "no password to read on the descriptor of --password-fd");
    run.Raise(kDecodeTrouble);
  } else if (typed.error != 0 || typed.noTerminal) {
    ReportPromptFailure(kProgram, typed);
    run.Raise(kDecodeTrouble);
  } else if (typed.length == 0) {
    Report(kProgram, kBlankPassword);
    run.Raise(kDecodeSomeLineRejected);
  } else if (SameSecret(answer, typed.length, stored.data(), stored.size(), sizeof answer)) {
    constexpr std::string_view kMatch = "password matches";
    Put(run.out(), kMatch.data(), kMatch.size());
    EndLine(run.out());
  } else {
    Report(kProgram, read.name, ": password does not match");
    run.Raise(kDecodeSomeLineRejected);
  }
  Wipe(answer, sizeof answer);
}

// A descriptor's number: decimal digits, at most nine of them.
bool ParseHandle(const char* digits, Handle& handle) noexcept {
  const std::size_t count = std::strlen(digits);
  if (count == 0 || count > 9) return false;
  handle = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    handle = handle * 10 + (digits[i] - '0');
  }
  return true;
}

}  // namespace

int RunDecodeTool(CommandLineArea& area) noexcept {
  Program run(kProgram, kDecodeTrouble);
  constexpr int kCheck = 'c';
  constexpr int kVerify = 'v';
  constexpr int kSealed = 's';
  constexpr int kPasswordFd = 'p';
  static constexpr struct option kOptions[] = {
      {"check", no_argument, nullptr, kCheck},
      {"verify", required_argument, nullptr, kVerify},
      {"sealed", no_argument, nullptr, kSealed},
      {"password-fd", required_argument, nullptr, kPasswordFd},
      PWSCRAMBLE_STANDARD_OPTIONS};
  LineMode mode = {false, false};
  VerifyRequest verify;
  OptionReader options(kProgram, area, "", kOptions);
  for (int key; (key = options.Next()) != OptionReader::kEnd;) {
    switch (key) {
      case kCheck:
        mode.check = true;
        break;
      case kVerify:
        verify.file = options.argument();
        break;
      case kSealed:
        mode.sealed = verify.sealed = true;
        break;
      case kPasswordFd:
        if (!ParseHandle(options.argument(), verify.passwordHandle)) {
          run.UsageError("--password-fd takes a descriptor's number, not ", options.argument());
          return run.status();
        }
        break;
      default:
        return run.FinishOnCommonOption(key, kHelp);
    }
  }
  if (verify.file != nullptr && (mode.check || options.operandCount() > 0)) {
    run.UsageError("--verify reads no other FILE and takes no --check");
    return run.status();
  }
  if (verify.passwordHandle >= 0 && verify.file == nullptr) {
    run.UsageError("--password-fd is for --verify");
    return run.status();
  }
  if (verify.passwordHandle == kStandardInput && std::strcmp(verify.file, "-") == 0) {
    run.UsageError("--verify=- and --password-fd=0 cannot both read standard input");
    return run.status();
  }

  if (verify.file != nullptr)
    Verify(run, verify);
  else
    DecodeLines(run, options.operands(), options.operandCount(), mode);
  return run.Finish();
}

}  // namespace pwscramble
