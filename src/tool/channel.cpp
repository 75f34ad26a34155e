// SPDX-License-Identifier: MIT
#include <cstring>

#include "common/wipe.h"
#include "tool/runtime.h"

namespace pwscramble {

constinit TextChannel Output = {kStandardOutput, true, false, 0, {}};
constinit int OutputResult = 0;

namespace {

// The number reported for a failed write with the system's error code.
int FailureNumber(std::uint32_t error) noexcept {
  if (error >= 1 && error <= 88) return static_cast<int>(error);
  if (error >= 89 && error <= 255) return static_cast<int>(256 - error);
  return 255;
}

// Writes the first count bytes of the buffer. A short write to anything but a disk file is
// followed by a write of the rest, so no byte is dropped.
void WriteHeld(TextChannel& channel, std::size_t count) noexcept {
  const std::uint8_t* next = channel.buffer;
  std::size_t left = count;
  while (left > 0) {
    const WriteResult result = WriteHandle(channel.handle, next, left);
    if (result.error != 0) {
      OutputResult = FailureNumber(result.error);
      return;
    }
    // A write that takes nothing and reports no error would never finish: count it as short.
    if (result.written == 0 || (channel.diskFile && result.written < left)) {
      OutputResult = kShortDiskWrite;
      return;
    }
    next += result.written;
    left -= result.written;
  }
}

// Writes the buffered bytes; the buffer counts as empty afterwards, whatever happens, and is
// cleared, so that the encoded line is not left in memory up to the process's end.
void Flush(TextChannel& channel) noexcept {
  const std::size_t held = channel.fill;
  channel.fill = 0;
  WriteHeld(channel, held);
  Wipe(channel.buffer, held);
}

}  // namespace

void OpenChannel(TextChannel& channel, Handle handle) noexcept {
  channel.handle = handle;
  channel.fill = 0;
  channel.diskFile = HandleKindOf(handle) == HandleKind::kDiskFile;
  channel.flushAtStatementEnd = !channel.diskFile;
}

void WriteBytes(TextChannel& channel, const void* bytes, std::size_t count) noexcept {
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (count > 0 && OutputResult == 0) {
    const std::size_t room = kChannelBufferSize - channel.fill;
    const std::size_t part = count < room ? count : room;
    std::memcpy(channel.buffer + channel.fill, next, part);
    channel.fill = static_cast<std::uint8_t>(channel.fill + part);
    next += part;
    count -= part;
    if (channel.fill == kChannelBufferSize) Flush(channel);
  }
}

void WriteShortText(TextChannel& channel, const ShortText& text) noexcept {
  WriteBytes(channel, text.bytes + 1, Length(text));
}

void WriteCText(TextChannel& channel, const char* text) noexcept {
  if (text != nullptr) WriteBytes(channel, text, std::strlen(text));
}

void EndLine(TextChannel& channel) noexcept {
  const bool allWell = OutputResult == 0;
  WriteBytes(channel, "\r\n", 2);
  if (allWell && channel.flushAtStatementEnd) Flush(channel);
}

void EndWrite(TextChannel& channel) noexcept {
  if (OutputResult == 0 && channel.flushAtStatementEnd) Flush(channel);
}

int RunClosingStep() noexcept {
  static constinit bool done = false;
  if (done) return 0;
  done = true;
  OutputResult = 0;
  Flush(Output);
  return OutputResult;
}

}  // namespace pwscramble
