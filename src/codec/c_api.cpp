// The C interface over the codec. Every entry point checks its arguments before it touches a
// caller's buffer, so that a failed call leaves the buffer as it was.
#include "pwscramble/pwscramble.h"

#include <cstring>

#include "codec/decode.h"
#include "pwscramble/codec.h"
#include "platform/platform.h"

static_assert(PWSCRAMBLE_PASSWORD_MAX == pwscramble::kMaxPasswordLength);
static_assert(PWSCRAMBLE_ENCODED_MAX == pwscramble::kEncodeBufferSize);
static_assert(PWSCRAMBLE_TEXT_MAX == pwscramble::kMaxEncodedDigits);
static_assert(PWSCRAMBLE_DECODED_MAX == pwscramble::kShortTextCapacity);
static_assert(PWSCRAMBLE_ENCODED_SIZE(0) == pwscramble::EncodedLength(0) + 1);
static_assert(PWSCRAMBLE_ENCODED_SIZE(254) == pwscramble::EncodedLength(254) + 1);

namespace {

// The salts' seed until the encoder draws them from the system's random source.
std::uint32_t ClockSeed() noexcept {
  return pwscramble::MillisecondCount();
}

int EncodeChecked(const void* password, std::size_t length, std::uint32_t msCount, char* out,
                  std::size_t outSize) noexcept {
  if (out == nullptr || (password == nullptr && length != 0)) return PWSCRAMBLE_ERROR_NULL;
  // A longer password would be encoded as the two salts alone, which decode to nothing.
  if (length > pwscramble::kMaxPasswordLength) return PWSCRAMBLE_ERROR_TOO_LONG;
  if (outSize < pwscramble::EncodedLength(length) + 1) return PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  pwscramble::ShortText text;
  pwscramble::AssignText(text, static_cast<const std::uint8_t*>(password), length);
  return static_cast<int>(pwscramble::EncodePasswordInto(text, msCount, out));
}

// Decodes the count bytes at copy, which the caller owns and has zero-terminated.
int DecodeCopy(char* copy, unsigned char* out) noexcept {
  pwscramble::ShortText result;
  if (!pwscramble::DecodeChecked(copy, result)) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  const std::size_t length = pwscramble::Length(result);
  std::memcpy(out, result.bytes + 1, length);
  return static_cast<int>(length);
}

}  // namespace

extern "C" {

int pwscramble_encode(const void* password, size_t length, char* out, size_t out_size) {
  return EncodeChecked(password, length, ClockSeed(), out, out_size);
}

int pwscramble_encode_seeded(const void* password, size_t length, uint32_t ms_count, char* out,
                             size_t out_size) {
  return EncodeChecked(password, length, ms_count, out, out_size);
}

int pwscramble_decode(const char* text, unsigned char out[255]) {
  if (text == nullptr || out == nullptr) return PWSCRAMBLE_ERROR_NULL;
  // One byte more than the decoder reads, so that a longer text is still seen as too long.
  std::size_t n = 0;
  while (n <= pwscramble::kMaxEncodedDigits && text[n] != '\0')
    ++n;
  if (n > pwscramble::kMaxEncodedDigits) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  // The decoder rewrites the text it reads; the caller's stays as it was.
  char copy[pwscramble::kMaxEncodedDigits + 1];
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  return DecodeCopy(copy, out);
}

int pwscramble_decode_n(const char* text, size_t length, unsigned char out[255]) {
  if (text == nullptr || out == nullptr) return PWSCRAMBLE_ERROR_NULL;
  if (length > pwscramble::kMaxEncodedDigits) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  // A zero byte inside the given length would silently shorten the text.
  if (std::memchr(text, '\0', length) != nullptr) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  char copy[pwscramble::kMaxEncodedDigits + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return DecodeCopy(copy, out);
}

const char* pwscramble_strerror(int code) {
  if (code >= 0) return "success";
  switch (code) {
    case PWSCRAMBLE_ERROR_NULL:
      return "null pointer argument";
    case PWSCRAMBLE_ERROR_TOO_LONG:
      return "password longer than 254 bytes";
    case PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case PWSCRAMBLE_ERROR_NOT_ENCODED:
      return "not an encoded password";
    default:
      return "unknown error";
  }
}

}  // extern "C"
