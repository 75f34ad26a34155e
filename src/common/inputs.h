// SPDX-License-Identifier: MIT
// The inputs of the line programs: each file named on the command line in turn, "-" (or no name
// at all) for standard input, read line by line.
#ifndef PWSCRAMBLE_COMMON_INPUTS_H
#define PWSCRAMBLE_COMMON_INPUTS_H

#include <cstddef>
#include <cstdint>

#include "common/line_reader.h"

namespace pwscramble {

// Where a line is: name is the input as messages name it ("stdin" for standard input), number
// the line's number in that input, from 1.
struct InputLine {
  const char* name;
  std::uint64_t number;
};

enum class InputEvent : std::uint8_t {
  kFirstLine,   // the first line of an input is in Next's line, and line() tells where it is
  kLine,        // the input's next line is in Next's line
  kEmptyInput,  // an input ended without a single line; line() names it, number 0
  kEnd,         // every input has been read
};

// The lines of every input in order, for a program's own loop:
//   for (Line line; inputs.Next(line) != InputEvent::kEnd;) ... line ... inputs.line() ...
// An input that cannot be opened or read is reported as "program: name: reason" and the next
// one is read.
class LineInputs {
 public:
  // names: count file names, "-" for standard input; count 0 reads standard input alone.
  // lineBuffer holds capacity + 1 bytes: the bytes kept of a line, the rest of a longer one
  // being skipped; it is cleared when each input ends. Of each input at most limit bytes are
  // read (LineReader::Start). lastStop tells which lines are clean (LineReader).
  LineInputs(const char* program, char* const* names, int count, char* lineBuffer,
             std::size_t capacity, char lastStop = LineReader::kPrintable,
             std::size_t limit = LineReader::kNoLimit) noexcept;
  ~LineInputs();
  LineInputs(const LineInputs&) = delete;
  LineInputs& operator=(const LineInputs&) = delete;

  // The next line into line: its bytes, what came before its LF without one CR before the LF
  // (an overflowing line keeps what was stored), valid until the next call of Next. Inline for
  // the common case, a line whole in the reader's chunk, which is given in registers where the
  // caller's line is a local one. No input is open when the reader holds no bytes, so the
  // reader alone tells whether the line is there; and an input's first line never lies ahead
  // in the chunk, since its reader starts with an empty one.
  InputEvent Next(Line& line) noexcept {
    if (NextInChunk(line)) return InputEvent::kLine;
    return NextBeyondChunk(line);
  }
  // Next in two steps, for a loop that does some work on a line only after the next one is
  // found: NextInChunk gives the next line when it lies whole in the reader's chunk, an event of
  // kLine, and leaves the line before it valid; else it gives false, and NextBeyondChunk, which
  // reads on and ends the line before, gives the next line and its event.
  bool NextInChunk(Line& line) noexcept {
    if (!reader_.NextInChunk(line)) return false;
    Deliver(line);
    return true;
  }
  InputEvent NextBeyondChunk(Line& line) noexcept {
    const InputEvent event = NextOfReader();
    line = read_;
    return event;
  }
  // Where the line that the last Next gave is, or for kEmptyInput the input's name and number 0.
  const InputLine& line() const noexcept { return place_; }
  // Whether the input of that line began with a byte-order mark.
  bool byteOrderMark() const noexcept { return reader_.byteOrderMark(); }
  // False once some input could not be opened or read.
  bool allRead() const noexcept { return allRead_; }
  // True once some input ended at the limit, holding more.
  bool cut() const noexcept { return cut_; }
  // From now on each file opened by name is checked with WarnIfExposed.
  void WarnOfExposedFiles() noexcept { warnExposed_ = true; }
  // A name of digits alone that names no file is reported with message in place of the system's
  // text and the name, which may be an encoded line given where a file's name was expected.
  void HintForNamesOfDigits(const char* message) noexcept { digitsHint_ = message; }

 private:
  // Next when the line is not ahead in the chunk: reads, and opens and closes the inputs; the
  // line it gives is in read_.
  InputEvent NextOfReader() noexcept;
  // Makes read the input's next line, without a CR before its LF.
  void Deliver(Line& read) noexcept {
    // A clean line has no CR to lose.
    if (!read.clean && !read.overflow && read.length > 0 && read.bytes[read.length - 1] == '\r')
      --read.length;
    ++place_.number;
  }
  // Opens the next input; false when there is none left.
  bool OpenNext() noexcept;
  void CloseCurrent() noexcept;

  const char* program_;
  char* const* names_;
  int count_;
  int nextName_ = 0;
  bool open_ = false;
  bool allRead_ = true;
  bool cut_ = false;
  bool warnExposed_ = false;
  const char* digitsHint_ = nullptr;
  std::size_t limit_;
  Handle handle_ = kStandardInput;
  InputLine place_ = {nullptr, 0};
  Line read_ = {nullptr, 0, false, false};
  LineReader reader_;
};

// Warns, "program: warning: name: mode 0644 lets others read it; chmod o-rwx name", when handle
// is a regular file that others can read or write, or its group write: a file of secrets that
// other users can read is theirs too. A group that reads it is a choice (a service's group), and
// passes. Standard input and pipes are never checked: their modes tell nothing of a file.
void WarnIfExposed(const char* program, const char* name, Handle handle) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_INPUTS_H
