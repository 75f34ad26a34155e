// SPDX-License-Identifier: MIT
#include "common/writer.h"

#include <cstring>

#include "common/wipe.h"

namespace pwscramble {

std::uint32_t WriteAll(Handle handle, const void* bytes, std::size_t count) noexcept {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const WriteResult result = WriteHandle(handle, next, count);
    if (result.error != 0) return result.error;
    if (result.written == 0) return kNoProgress;
    next += result.written;
    count -= result.written;
  }
  return 0;
}

void OpenWriter(BufferedWriter& writer, Handle handle) noexcept {
  writer.handle = handle;
  writer.flushEachLine = IsTerminal(handle);
  writer.error = 0;
  writer.fill = 0;
}

void Flush(BufferedWriter& writer) noexcept {
  if (writer.error == 0 && writer.fill > 0)
    writer.error = WriteAll(writer.handle, writer.bytes, writer.fill);
  Wipe(writer.bytes, writer.fill);
  writer.fill = 0;
}

void Put(BufferedWriter& writer, const void* bytes, std::size_t count) noexcept {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0 && writer.error == 0) {
    if (writer.fill == kWriterCapacity) Flush(writer);
    const std::size_t room = kWriterCapacity - writer.fill;
    const std::size_t part = count < room ? count : room;
    std::memcpy(writer.bytes + writer.fill, next, part);
    writer.fill += part;
    next += part;
    count -= part;
  }
}

void EndLine(BufferedWriter& writer) noexcept {
  Put(writer, "\n", 1);
  if (writer.flushEachLine) Flush(writer);
}

}  // namespace pwscramble
