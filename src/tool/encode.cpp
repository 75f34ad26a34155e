// SPDX-License-Identifier: MIT
#include "tool/encode.h"

#include <cstring>

#include "codec/internal.h"
#include "common/wipe.h"
#include "platform/platform.h"
#include "tool/runtime.h"

namespace pwscramble {

CText EncodePassword(ShortText password) noexcept {
  auto* text = static_cast<char*>(HeapAllocate(EncodedLength(Length(password)) + 1));
  codec::EncodePasswordInto(password, MillisecondCount(), text);
  Wipe(password.bytes, sizeof password.bytes);
  return text;
}

void ReleaseText(CText text) noexcept {
  if (text != nullptr) Wipe(text, std::strlen(text));
  HeapRelease(text);
}

}  // namespace pwscramble
