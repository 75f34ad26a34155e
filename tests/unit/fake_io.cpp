// Replaces every function of src/platform/posix_io.cpp, so the linker never takes the real one.
#include "fake_io.h"

namespace pwscramble_fake {
IoScript Script;
}  // namespace pwscramble_fake

namespace pwscramble {

WriteResult DosWrite(Handle handle, const void* bytes, std::size_t count) noexcept {
  pwscramble_fake::IoScript& script = pwscramble_fake::Script;
  const bool fails =
      script.failAtCall >= 0 && script.calls.size() >= static_cast<std::size_t>(script.failAtCall);
  std::size_t taken = 0;
  if (!fails) taken = count < script.mostPerCall ? count : script.mostPerCall;
  script.calls.push_back({handle, std::string(static_cast<const char*>(bytes), count), taken});
  if (fails) return {script.failError, 0};
  return {0, taken};
}

HandleType DosQueryHType(Handle) noexcept {
  return pwscramble_fake::Script.handleType;
}

}  // namespace pwscramble
