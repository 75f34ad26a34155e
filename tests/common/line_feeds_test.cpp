// SPDX-License-Identifier: MIT
// The line-feed search against the byte-by-byte answer: the portable test of a password
// everywhere, and where the processor has SSE2 the stops of a block and its test of a password.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/line_feeds.h"

namespace pwscramble {
namespace {

struct Path {
  const char* name;
  bool (*holds)(const char*, std::size_t);
};

std::vector<Path> Paths() {
  std::vector<Path> paths = {{"portable", [](const char* bytes, std::size_t count) {
                                return HoldsBytePortable(bytes, count, '\n');
                              }}};
#if defined(PWSCRAMBLE_LINE_FEEDS_SSE2)
  paths.push_back({"sse2", [](const char* bytes, std::size_t count) {
                     return HoldsByteSse2(bytes, count, '\n');
                   }});
#endif
  return paths;
}

// Bytes next to an LF's in value: the CR, the LF with its high bit set, which a signed
// compare or a masked one could take for an LF, and a zero byte.
constexpr char kNeighbours[] = {'\r', '\x8A', '\x0B', '\x09', '\0', '\xFF'};

#if defined(PWSCRAMBLE_LINE_FEEDS_SSE2)
// Whether byte is a stop of a last stop: at or below it, or 0x80 and above.
bool IsStop(char byte, char lastStop) {
  const auto value = static_cast<unsigned char>(byte);
  return value <= static_cast<unsigned char>(lastStop) || value >= 0x80;
}

TEST(StopBits, OneBitForEachStopOfTheBlock) {
  // The bytes about the bounds of each last stop a reader takes, and an LF with its high bit.
  constexpr char kEdges[] = {'\n', '\r', '\x1F', ' ', '!', '\x7F', '\x80', '\x8A', '\xFF', '\0'};
  std::vector<std::string> blocks;
  for (const char edge : kEdges)
    blocks.emplace_back(kLineFeedBlock, edge);
  for (std::size_t at = 0; at < kLineFeedBlock; ++at) {
    for (const char edge : kEdges) {
      std::string one(kLineFeedBlock, 'x');
      one[at] = edge;
      blocks.push_back(one);
      std::string allBut(kLineFeedBlock, '\n');
      allBut[at] = edge;
      blocks.push_back(allBut);
    }
  }
  // And blocks of bytes from a fixed generator.
  std::uint32_t state = 1;
  for (int i = 0; i < 200; ++i) {
    std::string block(kLineFeedBlock, '\0');
    for (char& byte : block) {
      state = state * 1664525 + 1013904223;
      byte = static_cast<char>(state >> 24);
    }
    blocks.push_back(block);
  }
  for (const char lastStop : {'\x1F', ' '}) {
    SCOPED_TRACE(static_cast<int>(lastStop));
    for (const std::string& block : blocks) {
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < kLineFeedBlock; ++i)
        if (IsStop(block[i], lastStop)) expected |= std::uint64_t{1} << i;
      // A block at a multiple of its size, as the line reader's blocks are.
      alignas(kLineFeedBlock) char aligned[kLineFeedBlock];
      block.copy(aligned, kLineFeedBlock);
      EXPECT_EQ(StopBits(aligned, _mm_set1_epi8(lastStop)), expected)
          << testing::PrintToString(block);
    }
  }
}
#endif

// Every length a decoded password can have and more, with an LF at each place or none. The bytes
// lie alone on the heap, so that a read past the count shows under AddressSanitizer.
TEST(HoldsLineFeed, AnyLineFeedOfTheBytesAndNoneAfterThem) {
  for (const Path& path : Paths()) {
    SCOPED_TRACE(path.name);
    for (std::size_t count = 0; count <= 300; ++count) {
      SCOPED_TRACE(count);
      const auto bytes = std::make_unique<char[]>(count + 1);
      for (std::size_t i = 0; i < count; ++i)
        bytes[i] = kNeighbours[i % sizeof kNeighbours];
      // An LF just after the count, which belongs to no password.
      bytes[count] = '\n';
      EXPECT_FALSE(path.holds(bytes.get(), count));
      for (std::size_t at = 0; at < count; ++at) {
        bytes[at] = '\n';
        EXPECT_TRUE(path.holds(bytes.get(), count)) << "LF at " << at;
        bytes[at] = '\x8A';
      }
      EXPECT_FALSE(path.holds(bytes.get(), count));
    }
  }
}

}  // namespace
}  // namespace pwscramble
