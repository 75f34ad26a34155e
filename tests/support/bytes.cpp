// SPDX-License-Identifier: MIT
#include "bytes.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace pwscramble_e2e {

// Collects a descriptor's bytes into a string and turns raw bytes into plain ASCII.
std::string ReadAll(int fd) {
  std::string contents;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // An interrupted read is tried again; other errors end the loop as end of file does.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  return contents;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Unsigned, since a negative char would print as FFFFFFxx.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '\\') {
      text.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

}  // namespace pwscramble_e2e
