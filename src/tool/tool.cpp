// SPDX-License-Identifier: MIT
#include "tool/tool.h"

#include <cstdint>
#include <cstring>

#include "codec/internal.h"
#include "common/wipe.h"
#include "tool/arguments.h"
#include "tool/encode.h"
#include "tool/runtime.h"

namespace pwscramble {

namespace {

// Built at compile time: byte 0 holds the length, 27 here, and the characters start at byte 1.
constexpr ShortText kBlankPasswordMessage = ShortTextOf("Don't use a blank password!");
constexpr ShortText kTestingLabel = ShortTextOf("testing: ");
constexpr ShortText kOkay = ShortTextOf(" okay.");
constexpr ShortText kFailed = ShortTextOf(" failed!");

}  // namespace

void RunSelfTest(const ShortText& password, CText encoded) noexcept {
  WriteShortText(Output, kTestingLabel);
  EndWrite(Output);
  CheckOutput();

  // The text is read as it is; one that does not decode gives the empty text.
  ShortText decoded;
  const int length = codec::Decode(encoded, std::strlen(encoded), decoded.bytes + 1, 255);
  decoded.bytes[0] = static_cast<std::uint8_t>(length < 0 ? 0 : length);
  const bool same = TextEqual(decoded, password);
  Wipe(decoded.bytes, sizeof decoded.bytes);
  WriteShortText(Output, same ? kOkay : kFailed);
  EndLine(Output);
  CheckOutput();

  ReleaseText(encoded);
}

void RunTool(CommandLineArea& area) noexcept {
  // One scan finds the password for the test, the copy and the wipe alike.
  const ArgumentPlace first = FindArgument(area, 1);
  if (first.start == nullptr) {
    WriteShortText(Output, kBlankPasswordMessage);
    EndLine(Output);
    CheckOutput();
    EndProgram(0);
  }

  // The self-test compares with this copy: the argument itself is wiped right after.
  ShortText password = ArgumentText(first);
  WipeArgument(first);

  // Takes password by value, so the copy here stays intact for the self-test.
  CText encoded = EncodePassword(password);
  WriteCText(Output, encoded);
  EndLine(Output);
  CheckOutput();

  // Releases encoded, which must not be used after this call.
  RunSelfTest(password, encoded);
  // Has to come before EndProgram, which never returns.
  Wipe(password.bytes, sizeof password.bytes);
  EndProgram(0);
}

void ToolMain(int argc, char** argv) noexcept {
  CommandLineArea area = StartProcess(argc, argv, WriteSignals::kIgnored);
  // Until this call Output flushes at each statement end; a disk file switches that off.
  OpenChannel(Output, kStandardOutput);
  InstallFaultHandler();
  RunTool(area);
}

}  // namespace pwscramble
