// SPDX-License-Identifier: MIT
// The programs' buffered writer, and the write of a whole block that it and the diagnostics use.
#ifndef PWSCRAMBLE_COMMON_WRITER_H
#define PWSCRAMBLE_COMMON_WRITER_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace pwscramble {

// A write that made no progress and named no error: reported with a text of its own.
inline constexpr std::uint32_t kNoProgress = UINT32_MAX;

// Writes all count bytes to handle, continuing after short writes; returns the system's error
// code of the write that failed, kNoProgress for a write that took nothing, 0 when all were
// written.
std::uint32_t WriteAll(Handle handle, const void* bytes, std::size_t count) noexcept;

// 64 KiB: few system calls for a long run, and one write of whole lines to a file opened with
// O_APPEND lands in one piece, so that writers appending to one file never tear a line.
inline constexpr std::size_t kWriterCapacity = 64 * 1024;

// Output to a handle. Every write but the last holds whole lines only: when a line does not fit
// any more, the lines before it are written and the started line moves to the buffer's front.
// Only a single line longer than the whole buffer is cut. On a terminal, where someone waits
// for each line, every line end is written at once. After the first failed write nothing more
// is written. The buffer may hold passwords: what leaves it is cleared.
struct BufferedWriter {
  Handle handle;
  bool flushEachLine;
  std::uint32_t error;  // the first failed write's error code, 0 while none failed
  std::size_t fill;     // bytes held
  // Where the inline Reserve and EndLine stop: kWriterCapacity, or 0 when each line is flushed
  // or a write failed, so that one compare a line tells them all that.
  std::size_t limit;
  // Where the line being put starts: bytes before it are whole lines. Not next to fill, which
  // EndLine sets to the same value, so that the two are two plain stores and not one made of
  // vector moves.
  std::size_t lineStart;
  char bytes[kWriterCapacity];
};

// Binds writer to handle, asking once whether the handle is a terminal.
void OpenWriter(BufferedWriter& writer, Handle handle) noexcept;

void Put(BufferedWriter& writer, const void* bytes, std::size_t count) noexcept;

// Makes room for count bytes (at most kWriterCapacity) after what the writer holds, writing
// the whole lines before; nullptr once a write failed. Reserve's way when the room is not there.
char* MakeRoom(BufferedWriter& writer, std::size_t count) noexcept;

// Room for count bytes (at most kWriterCapacity) after what the writer holds, so that a line can
// be made in the buffer itself instead of being copied there; nullptr once a write failed. The
// bytes count only once Commit keeps them: a caller clears those it does not keep. Inline, since
// the lines programs call it for every line and the room is nearly always there.
inline char* Reserve(BufferedWriter& writer, std::size_t count) noexcept {
  if (writer.fill + count <= writer.limit) return writer.bytes + writer.fill;
  return MakeRoom(writer, count);
}

// Keeps the first count bytes made in the room that Reserve gave.
inline void Commit(BufferedWriter& writer, std::size_t count) noexcept {
  writer.fill += count;
}

// EndLine's way when the LF does not simply go into the buffer.
void EndLineAndFlush(BufferedWriter& writer) noexcept;

// Appends an LF and flushes when the writer flushes each line. Inline, since the line programs
// end every line with it and the LF nearly always fits.
inline void EndLine(BufferedWriter& writer) noexcept {
  if (writer.fill >= writer.limit) return EndLineAndFlush(writer);
  writer.bytes[writer.fill++] = '\n';
  writer.lineStart = writer.fill;
}

// Commit and EndLine in one: keeps the first count bytes made in the room that Reserve gave, and
// ends the line after them. False once a write has failed, so that a loop of lines needs no
// test of its own on the lines that reach no write.
inline bool CommitLine(BufferedWriter& writer, std::size_t count) noexcept {
  const std::size_t end = writer.fill + count;
  if (end >= writer.limit) {
    writer.fill = end;
    EndLineAndFlush(writer);
    return writer.error == 0;
  }
  writer.bytes[end] = '\n';
  writer.fill = end + 1;
  writer.lineStart = end + 1;
  return true;
}

// Writes what the buffer holds and clears it.
void Flush(BufferedWriter& writer) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_WRITER_H
