// SPDX-License-Identifier: MIT
#include "common/diagnostics.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "common/decimal.h"
#include "common/writer.h"
#include "platform/platform.h"

namespace pwscramble {

namespace {

// One message line, sent in one write unless it is very long.
struct Message {
  std::size_t fill = 0;
  char bytes[512];
};

// Gathers text in the buffer and writes the buffer out only when it is full and more is to come:
// of 600 bytes added to an empty message, 512 are written at once and 88 wait for Send.
void Add(Message& message, const char* text, std::size_t count) noexcept {
  while (count > 0) {
    if (message.fill == sizeof message.bytes) {
      WriteAll(kStandardError, message.bytes, message.fill);
      message.fill = 0;
    }
    const std::size_t room = sizeof message.bytes - message.fill;
    const std::size_t part = count < room ? count : room;
    std::memcpy(message.bytes + message.fill, text, part);
    message.fill += part;
    text += part;
    count -= part;
  }
}

// Skipping nullptr here lets Report pass on its optional parts unchecked.
void Add(Message& message, const char* text) noexcept {
  if (text != nullptr) Add(message, text, std::strlen(text));
}

// The LF goes through Add, so a message of exactly 512 bytes is written out first and the LF
// follows in a second write.
void Send(Message& message) noexcept {
  Add(message, "\n", 1);
  WriteAll(kStandardError, message.bytes, message.fill);
}

}  // namespace

void ReportParts(const char* program, std::initializer_list<const char*> parts) noexcept {
  Message message;
  Add(message, program);
  Add(message, ": ");
  for (const char* part : parts)
    Add(message, part);
  Send(message);
}

void Report(const char* program, const char* first, const char* second,
            const char* third) noexcept {
  ReportParts(program, {first, second, third});
}

void ReportLine(const char* program, const char* file, std::uint64_t lineNumber,
                const char* message) noexcept {
  // AppendDecimal writes no terminating zero, so one byte is added for it to the 20 digits that
  // the largest 64-bit value takes.
  char number[kMaxDecimalDigits + 1];
  *AppendDecimal(number, lineNumber) = '\0';
  Message line;
  for (const char* part :
       {program, ": ", file, ":", static_cast<const char*>(number), ": ", message})
    Add(line, part);
  Send(line);
}

void ReportFileError(const char* program, const char* file, std::uint32_t error) noexcept {
  Report(program, file, ": ", ErrorText(error));
}

void ReportWriteError(const char* program, std::uint32_t error) noexcept {
  // kNoProgress is told apart first, so that ErrorText is asked only about the other values.
  Report(program, "write error: ", error == kNoProgress ? "no bytes written" : ErrorText(error));
}

void ReportPromptFailure(const char* program, const PasswordResult& result) noexcept {
  // The error is looked at only when there was a terminal.
  if (result.noTerminal)
    Report(program, "no terminal to ask for the password on");
  else
    Report(program, "cannot read the password: ", ErrorText(result.error));
}

void ReportUsageHint(const char* program) noexcept {
  Message message;
  // The program's name comes second in this line, so it is put together here and not by Report,
  // which begins with the name.
  for (const char* part : {"Try '", program, " --help' for more information."})
    Add(message, part);
  Send(message);
}

}  // namespace pwscramble
