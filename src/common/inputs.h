// SPDX-License-Identifier: MIT
// The inputs of the line programs: each file named on the command line in turn, "-" (or no name
// at all) for standard input, read line by line.
#ifndef PWSCRAMBLE_COMMON_INPUTS_H
#define PWSCRAMBLE_COMMON_INPUTS_H

#include <cstddef>
#include <cstdint>

#include "common/line_reader.h"
#include "common/writer.h"

namespace pwscramble {

// What a program does with one line: line holds the bytes before its LF without one CR before
// the LF (an overflowing line keeps what was stored), name is the input as messages name it
// ("stdin" for standard input) and number the line's number in that input, from 1.
using LineHandler = void (*)(void* context, const Line& line, const char* name,
                             std::uint64_t number) noexcept;

struct LineInputs {
  const char* program;        // for the messages
  char* const* names;         // count names of files, "-" for standard input
  int count;                  // 0: standard input alone
  char* lineBuffer;           // capacity + 1 bytes, cleared when each input ends
  std::size_t capacity;       // bytes kept of a line; the rest of a longer one is skipped
  const BufferedWriter* out;  // the reading stops once a write to out has failed
};

// Hands every line of every input to handler, in order. An input that cannot be opened or read
// is reported as "program: name: reason" and the next one is read. Returns false when some input
// could not be opened or read.
bool ReadLines(const LineInputs& inputs, LineHandler handler, void* context) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_INPUTS_H
