#include "pwscramble/encode.h"

#include "codec/internal.h"
#include "platform/platform.h"
#include "pwscramble/runtime.h"

namespace pwscramble {

namespace {

// The public entry points take the password by value, and this passes it on without another
// 256-byte copy.
CText EncodeToHeap(const ShortText& password, std::uint32_t msCount) noexcept {
  auto* text = static_cast<char*>(HeapAllocate(EncodedLength(Length(password)) + 1));
  EncodePasswordInto(password, msCount, text);
  return text;
}

}  // namespace

CText EncodePasswordSeeded(ShortText password, std::uint32_t msCount) noexcept {
  return EncodeToHeap(password, msCount);
}

CText EncodePassword(ShortText password) noexcept {
  return EncodeToHeap(password, MillisecondCount());
}

void ReleaseText(CText text) noexcept {
  HeapRelease(text);
}

}  // namespace pwscramble
