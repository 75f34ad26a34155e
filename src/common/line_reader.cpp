// SPDX-License-Identifier: MIT
#include "common/line_reader.h"

#include <cstring>

#include "common/wipe.h"

namespace pwscramble {

LineReader::LineReader(char* line, std::size_t capacity) noexcept
    : line_(line), capacity_(capacity) {}

LineReader::~LineReader() {
  Clear();
}

void LineReader::Clear() noexcept {
  Wipe(chunk_, fill_);
  Wipe(line_, capacity_ + 1);
  next_ = 0;
  fill_ = 0;
}

void LineReader::Stop() noexcept {
  Clear();
  ended_ = true;
  error_ = 0;
}

void LineReader::Start(Handle handle) noexcept {
  Clear();
  handle_ = handle;
  ended_ = false;
  atStart_ = true;
  byteOrderMark_ = false;
  error_ = 0;
}

bool LineReader::Refill() noexcept {
  // The new bytes overwrite the old; only what they do not reach is cleared.
  const std::size_t old = fill_;
  next_ = 0;
  fill_ = 0;
  do {
    const ReadResult result = ReadHandle(handle_, chunk_ + fill_, sizeof chunk_ - fill_);
    if (result.error != 0) {
      error_ = result.error;
      ended_ = true;
      Wipe(chunk_, old > fill_ ? old : fill_);
      fill_ = 0;
      return false;
    }
    if (result.read == 0) {
      ended_ = true;
      break;
    }
    fill_ += result.read;
  } while (atStart_ && fill_ < kByteOrderMarkLength);
  if (old > fill_) Wipe(chunk_ + fill_, old - fill_);
  if (atStart_) {
    atStart_ = false;
    byteOrderMark_ = fill_ >= kByteOrderMarkLength &&
                     std::memcmp(chunk_, kByteOrderMark, kByteOrderMarkLength) == 0;
    if (byteOrderMark_) next_ = kByteOrderMarkLength;
  }
  return true;
}

LineStatus LineReader::Next(Line& line) noexcept {
  if (NextInChunk(line)) return LineStatus::kLine;
  length_ = 0;
  overflow_ = false;
  for (;;) {
    if (next_ == fill_) {
      if (ended_) {
        if (length_ == 0 && !overflow_)
          return error_ != 0 ? LineStatus::kReadError : LineStatus::kEnd;
        line = {line_, length_, overflow_};  // the last line may lack its LF
        return LineStatus::kLine;
      }
      if (!Refill()) return LineStatus::kReadError;
      continue;
    }
    const char* const start = chunk_ + next_;
    const std::size_t available = fill_ - next_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    if (lf != nullptr && length_ == 0 && !overflow_ && NextInChunk(line)) return LineStatus::kLine;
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
