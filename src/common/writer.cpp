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
  writer.lineStart = 0;
  writer.limit = writer.flushEachLine ? 0 : kWriterCapacity;
}

namespace {

// A block is what the compiler clears with plain vector stores; a longer memset becomes the
// string store instruction. Four blocks a step spare the loop's own work.
inline constexpr std::size_t kClearBlock = 64;
inline constexpr std::size_t kClearStep = 4 * kClearBlock;

// Clears count bytes at bytes: whole blocks with plain stores, which the compiler makes vector
// stores, and what is left with Wipe. explicit_bzero of a buffer this size runs the string
// store instruction, which instruction counts take a byte at a time; the empty asm after each
// step or block, told that it reads the memory, keeps the compiler from dropping the stores as
// dead or turning the loop back into that call.
void ClearWritten(char* bytes, std::size_t count) noexcept {
  std::size_t done = 0;
#if defined(__GNUC__) || defined(__clang__)
  const auto clearBlock = [](char* block) {
    std::memset(block, 0, kClearBlock);
    __asm__ __volatile__("" : : "r"(block) : "memory");
  };
  for (; done + kClearStep <= count; done += kClearStep) {
    std::memset(bytes + done, 0, kClearBlock);
    std::memset(bytes + done + kClearBlock, 0, kClearBlock);
    std::memset(bytes + done + 2 * kClearBlock, 0, kClearBlock);
    std::memset(bytes + done + 3 * kClearBlock, 0, kClearBlock);
    __asm__ __volatile__("" : : "r"(bytes + done) : "memory");
  }
  for (; done + kClearBlock <= count; done += kClearBlock)
    clearBlock(bytes + done);
#endif
  if (done < count) Wipe(bytes + done, count - done);
}

// Writes the first count bytes, moves the rest to the front and clears what is left behind.
void WriteFront(BufferedWriter& writer, std::size_t count) noexcept {
  if (writer.error == 0 && count > 0) writer.error = WriteAll(writer.handle, writer.bytes, count);
  if (writer.error != 0) writer.limit = 0;
  const std::size_t rest = writer.fill - count;
  std::memmove(writer.bytes, writer.bytes + count, rest);
  ClearWritten(writer.bytes + rest, writer.fill - rest);
  writer.fill = rest;
  writer.lineStart = writer.lineStart > count ? writer.lineStart - count : 0;
}

}  // namespace

void Flush(BufferedWriter& writer) noexcept {
  writer.lineStart = writer.fill;
  WriteFront(writer, writer.fill);
}

void Put(BufferedWriter& writer, const void* bytes, std::size_t count) noexcept {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0 && writer.error == 0) {
    if (writer.fill == kWriterCapacity) {
      // A line as long as the buffer has to be cut; any other full buffer ends in whole lines.
      WriteFront(writer, writer.lineStart > 0 ? writer.lineStart : writer.fill);
    }
    const std::size_t room = kWriterCapacity - writer.fill;
    const std::size_t part = count < room ? count : room;
    std::memcpy(writer.bytes + writer.fill, next, part);
    writer.fill += part;
    next += part;
    count -= part;
  }
}

char* MakeRoom(BufferedWriter& writer, std::size_t count) noexcept {
  if (kWriterCapacity - writer.fill < count) {
    WriteFront(writer, writer.lineStart > 0 ? writer.lineStart : writer.fill);
    // A started line that leaves no room even at the front has to be cut, as Put cuts it.
    if (kWriterCapacity - writer.fill < count) WriteFront(writer, writer.fill);
  }
  return writer.error == 0 ? writer.bytes + writer.fill : nullptr;
}

void EndLineAndFlush(BufferedWriter& writer) noexcept {
  char* const end = Reserve(writer, 1);
  if (end == nullptr) return;
  *end = '\n';
  Commit(writer, 1);
  writer.lineStart = writer.fill;
  if (writer.flushEachLine) Flush(writer);
}

}  // namespace pwscramble
