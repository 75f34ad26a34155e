// Any bytes, taken up to their first zero byte as an encoded text: DecodePassword never crashes
// and never reads or writes outside that text; its result is at most 255 bytes and never longer
// than the body triples behind the length triple; DecodePasswordCopy of the same bytes gives the
// same result, and so do the C interface's pwscramble_decode (on the zero-terminated bytes) and
// pwscramble_decode_n (on all of them, which must hold no zero byte to decode); the only writes
// into the text are the digit 0 over a first character above '2' and zero bytes, so the text never
// gets longer; a text that decoded keeps its length, and a second decoding of it gives the same
// password and changes nothing more. The target aborts
// (__builtin_trap) as soon as one of these fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "codec/decode.h"
#include "pwscramble/codec.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/text.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// A heap copy of exactly the input and its terminator, so that the sanitizer sees every access
// behind the text.
char* HeapText(const std::uint8_t* data, std::size_t size) {
  auto* text = static_cast<char*>(std::malloc(size + 1));
  Require(text != nullptr);
  if (size != 0) std::memcpy(text, data, size);
  text[size] = '\0';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pwscramble::Length;
  using pwscramble::ShortText;
  using pwscramble::TextEqual;

  char* const original = HeapText(data, size);
  char* const text = HeapText(data, size);
  const std::size_t before = std::strlen(original);

  const ShortText decoded = pwscramble::DecodePassword(text);
  const std::size_t length = Length(decoded);
  Require(length <= pwscramble::kShortTextCapacity);

  // The copying decoders read the caller's bytes and must agree with the in-place one.
  const ShortText fromView =
      pwscramble::DecodePasswordCopy(std::string_view(reinterpret_cast<const char*>(data), size));
  Require(TextEqual(fromView, decoded));
  Require(TextEqual(pwscramble::DecodePasswordCopy(static_cast<const char*>(original)), decoded));
  Require(std::memcmp(reinterpret_cast<const char*>(data), original, size) == 0);

  // The verdict tells a rejected text from the encoding of the empty password; the same text
  // must get the same result and the same writes from it.
  char* const checkedText = HeapText(data, size);
  ShortText checked;
  const bool accepted = pwscramble::DecodeChecked(checkedText, checked);
  Require(TextEqual(checked, decoded));
  Require(std::memcmp(checkedText, text, size + 1) == 0);
  Require(accepted || length == 0);

  // The C interface never writes into the text and must give the same verdict and password.
  unsigned char out[PWSCRAMBLE_DECODED_MAX];
  const int fromC = pwscramble_decode(original, out);
  if (accepted) {
    Require(fromC == static_cast<int>(length));
    Require(std::memcmp(out, decoded.bytes + 1, length) == 0);
  } else {
    Require(fromC == PWSCRAMBLE_ERROR_NOT_ENCODED);
  }
  const int fromSized = pwscramble_decode_n(reinterpret_cast<const char*>(data), size, out);
  Require(before == size ? fromSized == fromC : fromSized == PWSCRAMBLE_ERROR_NOT_ENCODED);
  if (fromSized >= 0) Require(std::memcmp(out, decoded.bytes + 1, length) == 0);

  // Writes stay inside the text and are only the rewritten hundreds digits and zero bytes.
  const std::size_t after = std::strlen(text);
  Require(after <= before);
  for (std::size_t i = 0; i < before; ++i) {
    const auto was = static_cast<unsigned char>(original[i]);
    const char now = text[i];
    Require(now == original[i] || now == '\0' || (now == '0' && was > '2'));
  }
  Require(std::memcmp(text + before, original + before, size + 1 - before) == 0);

  if (accepted) {
    // Whole triples: the lead salt, the length, length bytes at least, the tail salt.
    Require(before % 3 == 0 && before >= 9 && before <= pwscramble::kMaxEncodedDigits);
    Require(length <= before / 3 - 3);
    Require(after == before);

    char* const once = HeapText(reinterpret_cast<const std::uint8_t*>(text), size);
    const ShortText again = pwscramble::DecodePassword(text);
    Require(TextEqual(again, decoded));
    Require(std::memcmp(once, text, size + 1) == 0);
    std::free(once);
  }

  std::free(checkedText);
  std::free(text);
  std::free(original);
  return 0;
}
