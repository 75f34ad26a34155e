// SPDX-License-Identifier: MIT
// The programs' line reader: a handle's bytes, line by line, read in large chunks.
#ifndef PWSCRAMBLE_COMMON_LINE_READER_H
#define PWSCRAMBLE_COMMON_LINE_READER_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/line_feeds.h"
#include "platform/platform.h"

namespace pwscramble {

// One line: the bytes before its LF (a CR before the LF is left for the caller), at most the
// reader's capacity of them; overflow when the line had more, which were skipped, not stored. An
// overflowing line is given as soon as a read passes the capacity, before its end is read.
struct Line {
  // In the chunk when the line lies whole in it, else in the line buffer: a line is copied only
  // when a read cuts it. Valid until the next call of Next.
  const char* bytes;
  std::size_t length;
  bool overflow;
  // Every byte of the line is above the reader's last stop and below 0x80, so that it holds no
  // CR, tab or zero byte (nor a blank, when that is the last stop). Known only of a line that
  // lay whole in one chunk: false tells nothing.
  bool clean;
};

enum class LineStatus : std::uint8_t { kLine, kEnd, kReadError };

// The UTF-8 byte-order mark, which some editors put at the start of a text file.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr std::size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;

// Reads a handle until its end. A last line without an LF counts as a line. A byte-order mark
// at the very start of the handle is no part of the first line: byteOrderMark() tells of it.
// The chunk and the line buffer are cleared when each handle ends and when the reader goes out
// of use, since they may hold passwords. However long a line is, the reader holds at most one
// chunk and the capacity of it.
class LineReader {
 public:
  // The bytes that a clean line is without: those up to lastStop, which is '\r' or above, and
  // those of 0x80 and above. ' ' for a caller that looks for blanks, 0x1F for one that takes
  // printable lines as they are: a stop that is not the LF costs a step more.
  static constexpr char kPrintable = 0x1F;
  static constexpr char kGraphic = ' ';
  // line must hold capacity bytes and one more, which a caller may set to zero.
  LineReader(char* line, std::size_t capacity, char lastStop = kPrintable) noexcept;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  static constexpr std::size_t kNoLimit = SIZE_MAX;
  // Reads handle from its current position on, as a new input, at most limit bytes of it and
  // one more: the lines are those of the first limit bytes, and when the handle held more, the
  // input ends there and cut() tells of it.
  void Start(Handle handle, std::size_t limit = kNoLimit) noexcept;
  // Ends the input: its bytes are cleared, and Next gives kEnd until the next Start.
  void Stop() noexcept;

  // The next line in line; kReadError with error() set when a read failed.
  LineStatus Next(Line& line) noexcept;
  std::uint32_t error() const noexcept { return error_; }
  // Whether the handle began with a byte-order mark, known once Next has returned.
  bool byteOrderMark() const noexcept { return byteOrderMark_; }
  // Whether the input ended at Start's limit, the handle holding more; known once Next has given
  // kEnd.
  bool cut() const noexcept { return cut_; }
  // Next's common case, a whole line ahead in the chunk, without a call: the programs read
  // every line this way. False, having read nothing, when Next has to be called instead.
  bool NextInChunk(Line& line) noexcept {
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
    const char* const stop = NextStop();
    if (stop == nullptr) return false;
    // A line whose only stop is its LF, the common case, on a way of its own where it is known
    // to be clean.
    if (*stop == '\n') {
      Take(line, stop, true);
      return true;
    }
#endif
    const char* const lf = FindLineFeed();
    if (lf == nullptr) return false;
    Take(line, lf, false);
    return true;
  }

  // 64 KiB: the reads of a long input are few. A whole number of line-feed blocks.
  static constexpr std::size_t kChunkSize = 64 * 1024;
  static_assert(kChunkSize % kLineFeedBlock == 0);

 private:
  // The line from next_ to lf into line, and next_ past the LF.
  void Take(Line& line, const char* lf, bool clean) noexcept {
    const char* const start = chunk_ + next_;
    const auto count = static_cast<std::size_t>(lf - start);
    next_ += count + 1;
    line = {start, count < capacity_ ? count : capacity_, count > capacity_, clean};
  }
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
  // The next stop of the chunk, which gives up its bit; nullptr when the chunk holds none. The
  // blocks are looked at once each for their stops (StopBits), one block ahead of next_ at most.
  const char* NextStop() noexcept {
    std::uint64_t bits = stops_;
    while (bits == 0) {
      if (scanned_ >= fill_) return nullptr;
      bits = StopBits(chunk_ + scanned_, lastStops_);
      scanned_ += kLineFeedBlock;
    }
    stops_ = bits & (bits - 1);
    return chunk_ + (scanned_ - kLineFeedBlock) + static_cast<unsigned>(std::countr_zero(bits));
  }
#endif
  // The first LF of the chunk at or after next_; nullptr when the chunk holds none. With SSE2,
  // the stops before it are passed.
  const char* FindLineFeed() noexcept {
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
    for (;;) {
      const char* const stop = NextStop();
      if (stop == nullptr || *stop == '\n') return stop;
    }
#else
    return static_cast<const char*>(std::memchr(chunk_ + next_, '\n', fill_ - next_));
#endif
  }
  // Keeps count bytes at bytes after the line's bytes so far, as many as the capacity allows.
  void Keep(const char* bytes, std::size_t count) noexcept;
  // Reads the next chunk; at the handle's start, reads until a mark could be told apart.
  bool Refill() noexcept;
  // Reads past the LF of the line given when it overflowed; false when a read failed.
  bool SkipRest() noexcept;
  void Clear() noexcept;

  Handle handle_ = -1;
  char* line_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool overflow_ = false;
  bool ended_ = true;
  bool atStart_ = false;
  bool byteOrderMark_ = false;
  bool skipping_ = false;  // the line given last overflowed before its LF was read
  bool cut_ = false;
  std::uint32_t error_ = 0;
  std::size_t limit_ = kNoLimit;
  std::size_t taken_ = 0;  // the bytes read from the handle
  std::size_t next_ = 0;
  std::size_t fill_ = 0;
  // The chunk's bytes before scanned_, a whole number of blocks, have been looked at for stops;
  // the stops not yet passed among them have their bits in stops_, bit i for byte i of the last
  // block. The bytes after fill_ to the end of its block are zero, a stop but no LF.
  std::size_t scanned_ = 0;
  std::uint64_t stops_ = 0;
#if defined(PWSCRAMBLE_LINE_FEEDS_TAKE_SSE2)
  __m128i lastStops_;  // the last stop in every byte
#endif
  alignas(kLineFeedBlock) char chunk_[kChunkSize];
};

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_LINE_READER_H
