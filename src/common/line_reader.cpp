// SPDX-License-Identifier: MIT
#include "common/line_reader.h"

#include <cstring>

#include "common/wipe.h"

namespace pwscramble {

LineReader::LineReader(char* line, std::size_t capacity, char lastStop) noexcept
    : line_(line), capacity_(capacity) {
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
  lastStops_ = _mm_set1_epi8(lastStop);
#else
  static_cast<void>(lastStop);
#endif
}

LineReader::~LineReader() {
  Clear();
}

void LineReader::Clear() noexcept {
  Wipe(chunk_, fill_);
  Wipe(line_, capacity_ + 1);
  next_ = 0;
  fill_ = 0;
  scanned_ = 0;
  stops_ = 0;
}

void LineReader::Stop() noexcept {
  Clear();
  ended_ = true;
  skipping_ = false;
  error_ = 0;
}

void LineReader::Start(Handle handle, std::size_t limit) noexcept {
  Clear();
  handle_ = handle;
  ended_ = false;
  atStart_ = true;
  byteOrderMark_ = false;
  skipping_ = false;
  cut_ = false;
  error_ = 0;
  limit_ = limit;
  taken_ = 0;
}

bool LineReader::Refill() noexcept {
  // The new bytes overwrite the old; only what they do not reach is cleared.
  const std::size_t old = fill_;
  next_ = 0;
  fill_ = 0;
  scanned_ = 0;
  stops_ = 0;
  do {
    std::size_t ask = sizeof chunk_ - fill_;
    // One byte past the limit tells a handle of limit bytes from a longer one.
    if (limit_ != kNoLimit && limit_ + 1 - taken_ < ask) ask = limit_ + 1 - taken_;
    const ReadResult result = ReadHandle(handle_, chunk_ + fill_, ask);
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
    taken_ += result.read;
    if (limit_ != kNoLimit && taken_ > limit_) {
      // The byte past the limit is no part of the input.
      --fill_;
      Wipe(chunk_ + fill_, 1);
      cut_ = true;
      ended_ = true;
      break;
    }
  } while (atStart_ && fill_ < kByteOrderMarkLength);
  // The rest of the last block is cleared too, so that its bits are the input's alone.
  const std::size_t blocks = (fill_ + kLineFeedBlock - 1) / kLineFeedBlock * kLineFeedBlock;
  const std::size_t stale = old > blocks ? old : blocks;
  if (stale > fill_) Wipe(chunk_ + fill_, stale - fill_);
  if (atStart_) {
    atStart_ = false;
    byteOrderMark_ = fill_ >= kByteOrderMarkLength &&
                     std::memcmp(chunk_, kByteOrderMark, kByteOrderMarkLength) == 0;
    if (byteOrderMark_) next_ = kByteOrderMarkLength;
  }
  return true;
}

void LineReader::Keep(const char* bytes, std::size_t count) noexcept {
  const std::size_t room = capacity_ - length_;
  const std::size_t kept = count < room ? count : room;
  std::memcpy(line_ + length_, bytes, kept);
  length_ += kept;
  overflow_ = overflow_ || count > room;
}

bool LineReader::SkipRest() noexcept {
  skipping_ = false;
  for (;;) {
    const char* const lf = FindLineFeed();
    if (lf != nullptr) {
      next_ = static_cast<std::size_t>(lf - chunk_) + 1;
      return true;
    }
    next_ = fill_;
    if (ended_) return true;
    if (!Refill()) return false;
  }
}

LineStatus LineReader::Next(Line& line) noexcept {
  if (skipping_ && !SkipRest()) return LineStatus::kReadError;
  if (NextInChunk(line)) return LineStatus::kLine;
  // The chunk holds no LF after next_: its bytes begin a line that the next chunks go on with.
  length_ = 0;
  overflow_ = false;
  for (;;) {
    Keep(chunk_ + next_, fill_ - next_);
    next_ = fill_;
    if (ended_) {
      if (length_ == 0 && !overflow_)
        return error_ != 0 ? LineStatus::kReadError : LineStatus::kEnd;
      line = {line_, length_, overflow_, false};  // the last line may lack its LF
      return LineStatus::kLine;
    }
    if (overflow_) {
      // Given now, so that a line that never ends is reported all the same and never read whole
      // before its report.
      skipping_ = true;
      line = {line_, length_, true, false};
      return LineStatus::kLine;
    }
    if (!Refill()) return LineStatus::kReadError;
    if (length_ == 0 && !overflow_) {
      // Nothing was carried over, so the line may lie whole in the new chunk.
      if (NextInChunk(line)) return LineStatus::kLine;
      continue;
    }
    const char* const lf = FindLineFeed();
    if (lf != nullptr) {
      Keep(chunk_ + next_, static_cast<std::size_t>(lf - (chunk_ + next_)));
      next_ = static_cast<std::size_t>(lf - chunk_) + 1;
      line = {line_, length_, overflow_, false};
      return LineStatus::kLine;
    }
  }
}

}  // namespace pwscramble
