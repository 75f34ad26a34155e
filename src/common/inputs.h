// SPDX-License-Identifier: MIT
// The inputs of the line programs: each file named on the command line in turn, "-" (or no name
// at all) for standard input, read line by line.
#ifndef PWSCRAMBLE_COMMON_INPUTS_H
#define PWSCRAMBLE_COMMON_INPUTS_H

#include <cstddef>
#include <cstdint>

#include "common/line_reader.h"

namespace pwscramble {

// A line of an input: bytes holds what came before its LF, without one CR before the LF (an
// overflowing line keeps what was stored); name is the input as messages name it ("stdin" for
// standard input), number the line's number in that input, from 1.
struct InputLine {
  Line line;
  const char* name;
  std::uint64_t number;
  bool afterByteOrderMark;  // the first line of an input that began with a byte-order mark
};

enum class InputEvent : std::uint8_t {
  kLine,        // the next line is in the InputLine
  kEmptyInput,  // an input ended without a single line; the InputLine names it, number 0
  kEnd,         // every input has been read
};

// The lines of every input in order, for a program's own loop:
//   while (inputs.Next() != InputEvent::kEnd) ... inputs.line() ...
// An input that cannot be opened or read is reported as "program: name: reason" and the next
// one is read.
class LineInputs {
 public:
  // names: count file names, "-" for standard input; count 0 reads standard input alone.
  // lineBuffer holds capacity + 1 bytes: the bytes kept of a line, the rest of a longer one
  // being skipped; it is cleared when each input ends. Of each input at most limit bytes are
  // read (LineReader::Start).
  LineInputs(const char* program, char* const* names, int count, char* lineBuffer,
             std::size_t capacity, std::size_t limit = LineReader::kNoLimit) noexcept;
  ~LineInputs();
  LineInputs(const LineInputs&) = delete;
  LineInputs& operator=(const LineInputs&) = delete;

  // Inline for the common case, a line whole in the reader's chunk. No input is open when the
  // reader holds no bytes, so the reader alone tells whether the line is there.
  InputEvent Next() noexcept {
    Line read;
    if (!reader_.NextInChunk(read)) return NextOfReader();
    Deliver(read);
    line_.afterByteOrderMark = false;
    return InputEvent::kLine;
  }
  // What the last Next gave: its line, or for kEmptyInput the input's name and number 0. The
  // line's bytes are valid until the next call of Next.
  const InputLine& line() const noexcept { return line_; }
  // False once some input could not be opened or read.
  bool allRead() const noexcept { return allRead_; }
  // True once some input ended at the limit, holding more.
  bool cut() const noexcept { return cut_; }

 private:
  // Next when the line is not ahead in the chunk: reads, and opens and closes the inputs.
  InputEvent NextOfReader() noexcept;
  // Gives read as the input's next line, without a CR before its LF.
  void Deliver(Line read) noexcept {
    if (!read.overflow && read.length > 0 && read.bytes[read.length - 1] == '\r') --read.length;
    line_.line = read;
    ++line_.number;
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
  std::size_t limit_;
  Handle handle_ = kStandardInput;
  InputLine line_ = {{nullptr, 0, false}, nullptr, 0, false};
  LineReader reader_;
};

// The line of a file that stores one line, such as one password's encoded line.
struct StoredLine {
  bool read;  // false: the file could not be read or held no single line, which was reported
  std::size_t length;
  bool overflow;  // the line had more than the capacity's bytes, which were not kept
};

// The most bytes of a file of one stored line, which is read no further: room for the longest
// line that decodes, its line end, a byte-order mark and many blank lines.
inline constexpr std::size_t kStoredFileLimit = 4096;

// Reads path ("-": standard input), which must hold exactly one line that is not empty, blank
// lines before or after it aside, and copies that line (without its LF or CR LF, and without a
// byte-order mark before it) into stored, of capacity bytes. An unreadable file, a file without
// such a line ("program: path: no encoded line"), one with a second line ("program: path:N:
// more than one line") and one of more than kStoredFileLimit bytes, of which no more are read,
// are reported. Every other copy of the line is cleared.
StoredLine ReadStoredLine(const char* program, const char* path, char* stored,
                          std::size_t capacity) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_INPUTS_H
