// SPDX-License-Identifier: MIT
// The programs' line reader: a handle's bytes, line by line, read in large chunks.
#ifndef PWSCRAMBLE_COMMON_LINE_READER_H
#define PWSCRAMBLE_COMMON_LINE_READER_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace pwscramble {

// One line: the bytes before its LF (a CR before the LF is left for the caller), at most the
// reader's capacity of them; overflow when the line had more, which were skipped, not stored.
struct Line {
  char* bytes;  // the reader's line buffer, valid until the next call of Next
  std::size_t length;
  bool overflow;
};

enum class LineStatus : std::uint8_t { kLine, kEnd, kReadError };

// Reads handle until its end. A last line without an LF counts as a line. The chunk and the
// line buffer are cleared when the reader goes out of use, since they may hold passwords.
class LineReader {
 public:
  // line must hold capacity bytes and one more, which a caller may set to zero.
  LineReader(Handle handle, char* line, std::size_t capacity) noexcept;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line in line; kReadError with error() set when a read failed.
  LineStatus Next(Line& line) noexcept;
  std::uint32_t error() const noexcept { return error_; }

 private:
  static constexpr std::size_t kChunkSize = 4096;

  Handle handle_;
  char* line_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool overflow_ = false;
  bool ended_ = false;
  std::uint32_t error_ = 0;
  std::size_t next_ = 0;
  std::size_t fill_ = 0;
  char chunk_[kChunkSize];
};

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_LINE_READER_H
