// SPDX-License-Identifier: MIT
#include "pwscramble-encode/encode_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "codec/random.h"
#include "common/compare.h"
#include "common/diagnostics.h"
#include "common/inputs.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/program.h"
#include "common/wipe.h"
#include "common/writer.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {

namespace {

constexpr char kProgram[] = "pwscramble-encode";

constexpr char kHelp[] =
    "Usage: pwscramble-encode [OPTION]... [FILE]...\n"
    "Encode passwords into lines of digits that pwscramble-decode turns back into them.\n"
    "On a terminal (no FILE, and standard input is a terminal), or with --prompt, ask for\n"
    "one password on the terminal without echo, twice, and write its encoded line to\n"
    "standard output. Otherwise every line of each FILE is one password, and one encoded\n"
    "line is written for each, in order; with no FILE, or when FILE is -, read standard\n"
    "input. A password is every byte before the LF, blanks and tabs included, without one\n"
    "CR before the LF. A line that cannot be encoded (empty, or longer than 254 bytes) is\n"
    "reported on standard error and gets an empty output line, so that output line N\n"
    "always belongs to input line N.\n"
    "\n"
    "  -o, --output=FILE  write the lines to FILE, replacing it only when every password\n"
    "                     was encoded; a new FILE gets mode 600, an existing one keeps at\n"
    "                     most its owner's read and write bits and its group's read bit\n"
    "      --prompt       ask on the terminal even when standard input is not one\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "Exit status: 0 when every password was encoded, 1 when some password was blank,\n"
    "longer than 254 bytes, after a byte-order mark or not typed the same twice, 2 for a\n"
    "usage error, an unreadable file, no terminal to prompt on, a failed write or a FILE of\n"
    "-o that could not be replaced, 3 for an internal error (an encoded line that did not\n"
    "decode back to its password).\n";

constexpr char kNotBack[] = "internal error: the encoded line does not decode back";

// Bytes kept of one line: the longest password and a CR before the LF. A longer line is
// reported without being stored whole.
constexpr std::size_t kLineCapacity = kMaxPasswordLength + 1;

// Seeds for the encoder's salts and mask digits: the system's random source gives 8 bytes for
// every kSeedBatch lines, one system call, and SplitMix64 stretches them into one seed a line
// (codec::NextSeed). Each line's 8 bytes from the system took much of the run's time, in the
// kernel's ChaCha20, and a system call every 512 lines still a measurable share of it
// (bench/throughput.sh).
// Every line decodes without a key, so a salt keeps nothing secret: it only has to be uniform
// and to differ from line to line, which SplitMix64's outputs of one random state are.
constexpr std::size_t kSeedBatch = 4096;

struct Seeds {
  codec::RandomSource source;
  std::size_t left;  // seeds still to take from source before the next system call
};

// Whether a seed is ready, asking the system for a new state when the batch is used up; false
// when the random source gives no bytes.
bool SeedReady(Seeds& seeds) noexcept {
  if (seeds.left != 0) return true;
  if (RandomBytes(&seeds.source.state, sizeof seeds.source.state) != 0) return false;
  seeds.left = kSeedBatch;
  return true;
}

struct Run {
  Program program;
  Seeds seeds;
  // What the self-check decodes each line back to; one buffer for the run, cleared at its end.
  char decodedBack[kMaxDecodedLength];
};

struct Refusal {
  const char* message;  // nullptr when the password is encoded, or when a write failed
  int status;
};

// The status of a Refusal without a message whose write failed, which ends the lines; the
// failure itself is reported when the program finishes.
constexpr int kWriteFailed = -1;

// The digits of a line and their zero byte, which the line end then replaces.
constexpr std::size_t kRoom = kMaxEncodedLength + 1;

// Encodes password, which is not empty, at line, which has kRoom bytes: the count of digits, or
// a negative status when the password could not be encoded.
[[gnu::always_inline]] inline int EncodeAt(Run& run, std::string_view password,
                                           char* line) noexcept {
  if (!SeedReady(run.seeds)) return PWSCRAMBLE_ERROR_RANDOM;
  --run.seeds.left;
  const std::uint64_t seed = codec::NextSeed(run.seeds.source);
  return pwscramble_encode_seeded(password.data(), password.size(), seed, line, kRoom);
}

// A line encoded in the output buffer's room, at its fill, and neither checked nor kept yet.
struct Pending {
  const char* password;  // nullptr when no line is pending
  std::size_t length;
  char* line;
  std::size_t size;
  std::uint64_t number;  // the input line's number
};

// Writes the pending line once it decodes back to its password; else clears it and says why.
// Nothing may have been written to out since the line was encoded.
[[gnu::always_inline]] inline Refusal Settle(Run& run, BufferedWriter& out,
                                             const Pending& pending) noexcept {
  const int back =
      pwscramble_decode(pending.line, pending.size, run.decodedBack, sizeof run.decodedBack);
  // The password's size, at most 254, is compared as the int the decoder returns.
  if (back != static_cast<int>(pending.length) ||
      !SameBytes(run.decodedBack, pending.password, pending.length)) {
    Wipe(pending.line, pending.size + 1);
    return {kNotBack, kEncodeInternalError};
  }
  return {nullptr, CommitLine(out, pending.size) ? kEncodeAllEncoded : kWriteFailed};
}

// Reports a line that got no encoded line and gives it an empty one; false once a write has
// failed. Out of the loop of lines, which then keeps its registers for the lines that are
// encoded.
[[gnu::noinline]] bool RefuseLine(Run& run, const InputLine& input,
                                  const Refusal& refusal) noexcept {
  ReportLine(kProgram, input.name, input.number, refusal.message);
  run.program.Raise(refusal.status);
  EndLine(run.program.out());
  return run.program.out().error == 0;
}

// Settles the pending line of the input name, if there is one; false when the lines end there.
// Out of the loop: the loop settles a line behind the next one (EncodeBehind).
[[gnu::noinline]] bool SettlePending(Run& run, Pending& pending, const char* name) noexcept {
  if (pending.password == nullptr) return true;
  const Refusal refusal = Settle(run, run.program.out(), pending);
  pending.password = nullptr;
  if (refusal.message != nullptr) return RefuseLine(run, {name, pending.number}, refusal);
  return refusal.status != kWriteFailed;
}

// Encodes password, line number of the input name, which is not empty, in the output buffer's
// room, where pending then holds it; false when the lines end. A line is checked only once the
// next one is encoded, behind it in the room where that fits: checked at once, the decoder's
// loads of the digits waited for the encoder's stores of them (bench/throughput.sh shows it).
// Inline in the loop of lines, where the call cost about as much as the line's other own work;
// out is the loop's, which keeps it at hand for the writer's calls.
[[gnu::always_inline]] inline bool EncodeBehind(Run& run, BufferedWriter& out,
                                                std::string_view password, const InputLine& input,
                                                Pending& pending) noexcept {
  // Without room, or on a terminal, where the writer makes no room ahead, the line before is
  // settled first.
  const bool behind =
      pending.password != nullptr && out.fill + pending.size + 1 + kRoom <= out.limit;
  if (!behind && !SettlePending(run, pending, input.name)) return false;
  char* line = behind ? out.bytes + out.fill + pending.size + 1 : Reserve(out, kRoom);
  if (line == nullptr) return false;
  const int digits = EncodeAt(run, password, line);
  if (behind) {
    // The encoder wrote nothing when it failed, and nothing before line when it did not.
    const Refusal refusal = Settle(run, out, pending);
    pending.password = nullptr;
    if (refusal.message != nullptr) {
      // The line before gets an empty line, which this one then follows.
      if (!RefuseLine(run, {input.name, pending.number}, refusal)) return false;
      if (digits > 0) {
        std::memmove(out.bytes + out.fill, line, static_cast<std::size_t>(digits) + 1);
        line = out.bytes + out.fill;
      }
    } else if (refusal.status == kWriteFailed) {
      return false;
    }
  }
  if (digits < 0) {
    const int status = digits == PWSCRAMBLE_ERROR_RANDOM ? kEncodeTrouble : kEncodeSomeRefused;
    return RefuseLine(run, input, {pwscramble_strerror(digits), status});
  }
  pending = {password.data(), password.size(), line, static_cast<std::size_t>(digits),
             input.number};
  return true;
}

[[gnu::noinline]] void EncodeLines(Run& run, char* const* files, int count) noexcept {
  char lineBuffer[kLineCapacity + 1];
  LineInputs inputs(kProgram, files, count, lineBuffer, kLineCapacity);
  BufferedWriter& out = run.program.out();
  // A failed write ends the lines. Only the lines that write say whether one failed, so that no
  // other line tests it. The line pending in the output buffer is valid while the next line lies
  // in the reader's chunk; it is settled before the reader reads on, so that every line read is
  // written before a read may wait.
  Pending pending = {nullptr, 0, nullptr, 0, 0};
  for (Line line;;) {
    const bool inChunk = inputs.NextInChunk(line);
    if (!inChunk && !SettlePending(run, pending, inputs.line().name)) break;
    const InputEvent event = inChunk ? InputEvent::kLine : inputs.NextBeyondChunk(line);
    if (event == InputEvent::kEnd) break;
    if (event == InputEvent::kEmptyInput) continue;
    const InputLine& input = inputs.line();
    // One test passes the lines of 1 to 254 bytes, the passwords that can be encoded; an
    // overflowing line keeps more, and one of 255 bytes goes on to the encoder's refusal.
    const bool encodable = line.length - 1 < kMaxPasswordLength;
    // The mark may be an editor's or bytes of the password: which, only the user knows.
    const char* const refused =
        event == InputEvent::kFirstLine && inputs.byteOrderMark() ? kByteOrderMarkRefused
        : !encodable && line.overflow    ? pwscramble_strerror(PWSCRAMBLE_ERROR_TOO_LONG)
        : !encodable && line.length == 0 ? kBlankPassword
                                         : nullptr;
    if (refused == nullptr) {
      if (!EncodeBehind(run, out, std::string_view(line.bytes, line.length), input, pending)) break;
    } else if (!SettlePending(run, pending, input.name) ||
               !RefuseLine(run, input, {refused, kEncodeSomeRefused})) {
      break;
    }
  }
  if (!inputs.allRead()) run.program.Raise(kEncodeTrouble);
}

// Asks for the password twice on the terminal and encodes it; the answers are in first and
// second, of capacity + 1 bytes each.
void Prompt(Run& run, char* first, char* second, std::size_t capacity) noexcept {
  const PasswordResult typed = ReadPassword("Password: ", first, capacity);
  if (typed.error != 0) {
    ReportPromptFailure(kProgram, typed);
    run.program.Raise(kEncodeTrouble);
    return;
  }
  const std::string_view password(first, typed.length);
  // Nothing is asked twice that could not be encoded anyway.
  if (password.empty() || password.size() > kMaxPasswordLength) {
    Report(kProgram,
           password.empty() ? kBlankPassword : pwscramble_strerror(PWSCRAMBLE_ERROR_TOO_LONG));
    run.program.Raise(kEncodeSomeRefused);
    return;
  }
  const PasswordResult retyped = ReadPassword("Retype password: ", second, capacity);
  if (retyped.error != 0) {
    ReportPromptFailure(kProgram, retyped);
    run.program.Raise(kEncodeTrouble);
    return;
  }
  if (std::string_view(second, retyped.length) != password) {
    Report(kProgram, "passwords do not match");
    run.program.Raise(kEncodeSomeRefused);
    return;
  }
  BufferedWriter& out = run.program.out();
  char* const line = Reserve(out, kRoom);
  if (line == nullptr) return;
  const int digits = EncodeAt(run, password, line);
  const Refusal refusal =
      digits < 0
          ? Refusal{pwscramble_strerror(digits),
                    digits == PWSCRAMBLE_ERROR_RANDOM ? kEncodeTrouble : kEncodeSomeRefused}
          : Settle(run, out,
                   {password.data(), password.size(), line, static_cast<std::size_t>(digits), 0});
  if (refusal.message == nullptr) return;
  Report(kProgram, refusal.message);
  run.program.Raise(refusal.status);
}

// The permission bits that a file of encoded lines may keep from the file it replaces: its
// owner's read and write, its group's read; never a bit that lets others in or runs it.
constexpr std::uint32_t kKeptPermissions = 0640;

// What is at output before the run, and the permission bits of the file that replaces it.
struct OutputFile {
  const char* path;
  PathStatus before;
  std::uint32_t permissions;
  PendingFile pending;
};

// Checks that output is a regular file or nothing yet and makes the file that will replace it,
// to which the lines then go; false when that failed and was reported.
bool StartOutputFile(Program& program, OutputFile& output) noexcept {
  output.before = StatusOfPath(output.path);
  std::uint32_t error = output.before.error;
  if (error == 0 && output.before.exists && !output.before.regular) {
    Report(kProgram, output.path, ": not a regular file");
    program.Raise(kEncodeTrouble);
    return false;
  }
  // Only its owner may read a new file of encoded lines.
  output.permissions = output.before.exists ? output.before.permissions & kKeptPermissions : 0600;
  if (error == 0)
    error = CreatePendingFile(output.pending, output.path, output.permissions, output.before);
  if (error != 0) {
    ReportFileError(kProgram, output.path, error);
    program.Raise(kEncodeTrouble);
    return false;
  }
  program.Redirect(output.pending.handle);
  return true;
}

// Says which permission bits of the file that output replaced its new file does not have.
void ReportDroppedPermissions(const OutputFile& output) noexcept {
  const std::uint32_t dropped = output.before.permissions & ~output.permissions;
  if (!output.before.exists || dropped == 0) return;
  char message[] = ": dropped the mode bits 0000 of the old file";
  char* const octal = message + sizeof ": dropped the mode bits " - 1;
  for (std::size_t digit = 0; digit < 4; ++digit)
    octal[3 - digit] = static_cast<char>('0' + ((dropped >> (3 * digit)) & 7u));
  Report(kProgram, output.path, message);
}

// Puts the file of lines in output's place when the run ended with status 0, else removes it.
int FinishOutputFile(Program& program, OutputFile& output) noexcept {
  if (program.status() != kEncodeAllEncoded) {
    DiscardPendingFile(output.pending);
    return program.status();
  }
  const PublishResult published = PublishPendingFile(output.pending, output.path);
  if (published.replaced) ReportDroppedPermissions(output);
  if (published.error != 0) {
    if (published.replaced) {
      Report(kProgram, output.path, ": replaced, but its folder could not be synced to the disk: ",
             ErrorText(published.error));
    } else {
      ReportFileError(kProgram, output.path, published.error);
    }
    program.Raise(kEncodeTrouble);
  }
  return program.status();
}

}  // namespace

int RunEncodeTool(CommandLineArea& area) noexcept {
  Run run = {Program(kProgram, kEncodeTrouble), {{0}, 0}, {}};
  constexpr int kPrompt = 'p';
  constexpr int kOutput = 'o';
  static constexpr struct option kOptions[] = {{"output", required_argument, nullptr, kOutput},
                                               {"prompt", no_argument, nullptr, kPrompt},
                                               PWSCRAMBLE_STANDARD_OPTIONS};
  bool prompt = false;
  const char* output = nullptr;
  OptionReader options(kProgram, area, "o:", kOptions);
  for (int key; (key = options.Next()) != OptionReader::kEnd;) {
    switch (key) {
      case kPrompt:
        prompt = true;
        break;
      case kOutput:
        output = options.argument();
        break;
      default:
        return run.program.FinishOnCommonOption(key, kHelp);
    }
  }
  const int files = options.operandCount();
  if (prompt && files > 0) {
    run.program.UsageError("--prompt reads no FILE");
    return run.program.status();
  }

  OutputFile outputFile = {output, {}, 0, {}};
  if (output != nullptr && !StartOutputFile(run.program, outputFile)) return run.program.status();

  if (prompt || (files == 0 && IsTerminal(kStandardInput))) {
    // One byte more than the longest password, so that a longer answer shows as such.
    constexpr std::size_t kAnswerCapacity = kMaxPasswordLength + 1;
    char first[kAnswerCapacity + 1];
    char second[kAnswerCapacity + 1];
    Prompt(run, first, second, kAnswerCapacity);
    Wipe(first, sizeof first);
    Wipe(second, sizeof second);
  } else {
    EncodeLines(run, options.operands(), files);
  }
  Wipe(run.decodedBack, sizeof run.decodedBack);
  const int status = run.program.Finish();
  if (output != nullptr) return FinishOutputFile(run.program, outputFile);
  return status;
}

}  // namespace pwscramble
