// SPDX-License-Identifier: MIT
#include "common/line_reader.h"

#include <cstring>

#include "common/wipe.h"

namespace pwscramble {

LineReader::LineReader(Handle handle, char* line, std::size_t capacity) noexcept
    : handle_(handle), line_(line), capacity_(capacity) {}

LineReader::~LineReader() {
  Wipe(chunk_, sizeof chunk_);
  Wipe(line_, capacity_ + 1);
}

LineStatus LineReader::Next(Line& line) noexcept {
  length_ = 0;
  overflow_ = false;
  for (;;) {
    if (next_ == fill_) {
      if (ended_) return LineStatus::kEnd;
      const ReadResult result = ReadHandle(handle_, chunk_, sizeof chunk_);
      if (result.error != 0) {
        error_ = result.error;
        ended_ = true;
        return LineStatus::kReadError;
      }
      next_ = 0;
      fill_ = result.read;
      if (fill_ == 0) {
        ended_ = true;
        if (length_ == 0 && !overflow_) return LineStatus::kEnd;
        line = {line_, length_, overflow_};  // the last line may lack its LF
        return LineStatus::kLine;
      }
    }
    const char* const start = chunk_ + next_;
    const std::size_t available = fill_ - next_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t count = lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
    const std::size_t room = capacity_ - length_;
    const std::size_t kept = count < room ? count : room;
    std::memcpy(line_ + length_, start, kept);
    length_ += kept;
    overflow_ = overflow_ || count > room;
    next_ += count;
    if (lf != nullptr) {
      ++next_;
      line = {line_, length_, overflow_};
      return LineStatus::kLine;
    }
  }
}

}  // namespace pwscramble
