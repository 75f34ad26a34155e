// SPDX-License-Identifier: MIT
// The line-feed search against the byte-by-byte answer: the portable test of a password
// everywhere, and where the processor has SSE2 its block bits and test of a password.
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
TEST(LineFeedBits, OneBitForEachLineFeedOfTheBlock) {
  std::vector<std::string> blocks;
  blocks.emplace_back(kLineFeedBlock, 'x');
  blocks.emplace_back(kLineFeedBlock, '\n');
  for (std::size_t at = 0; at < kLineFeedBlock; ++at) {
    std::string one(kLineFeedBlock, kNeighbours[at % sizeof kNeighbours]);
    one[at] = '\n';
    blocks.push_back(one);
    std::string allBut(kLineFeedBlock, '\n');
    allBut[at] = '\x8A';
    blocks.push_back(allBut);
  }
  // And blocks of bytes from a fixed generator, LFs among them at every eighth byte or so.
  std::uint32_t state = 1;
  for (int i = 0; i < 200; ++i) {
    std::string block(kLineFeedBlock, '\0');
    for (char& byte : block) {
      state = state * 1664525 + 1013904223;
      const auto value = static_cast<unsigned char>(state >> 24);
      byte = value < 32 ? '\n' : static_cast<char>(value);
    }
    blocks.push_back(block);
  }
  for (const std::string& block : blocks) {
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < kLineFeedBlock; ++i)
      if (block[i] == '\n') expected |= std::uint64_t{1} << i;
    // A block at a multiple of its size, as the line reader's blocks are.
    alignas(kLineFeedBlock) char aligned[kLineFeedBlock];
    block.copy(aligned, kLineFeedBlock);
    EXPECT_EQ(LineFeedBits(aligned), expected) << testing::PrintToString(block);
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
