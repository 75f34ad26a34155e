// SPDX-License-Identifier: MIT
// The C interface, the library's only exported one, over the codec's format-level operations.
// Every entry point checks its arguments before it touches a caller's buffer, so that a failed
// call leaves the buffer as it was, and each failure's status is set where it is found.
#include <errno.h>
#include <string.h>
#include <sys/random.h>

#include <cstddef>
#include <cstdint>

#include "codec/format.h"
#include "codec/internal.h"
#include "pwscramble/pwscramble.h"

namespace {

namespace codec = pwscramble::codec;
using codec::kMaxEncodedDigits;

static_assert(PWSCRAMBLE_ENCODED_MAX == codec::EncodedLength(PWSCRAMBLE_PASSWORD_MAX) + 1);
static_assert(PWSCRAMBLE_ENCODED_SIZE(0) == codec::EncodedLength(0) + 1);
static_assert(PWSCRAMBLE_TEXT_MAX == kMaxEncodedDigits);

// A seed from the system's random source; false when it gives none.
bool RandomSeed(std::uint64_t& seed) noexcept {
  for (;;) {
    const ssize_t got = getrandom(&seed, sizeof seed, 0);
    if (got == static_cast<ssize_t>(sizeof seed)) return true;
    // Fewer bytes than asked come only from an interrupted wait for a not yet ready source.
    if (got < 0 && errno != EINTR) return false;
  }
}

// Checks the arguments of both encoders; PWSCRAMBLE_OK when they may go ahead.
pwscramble_status CheckEncodeArguments(const void* password, std::size_t length, const char* out,
                                       std::size_t outSize) noexcept {
  if (out == nullptr || (password == nullptr && length != 0)) return PWSCRAMBLE_ERROR_NULL;
  if (length > PWSCRAMBLE_PASSWORD_MAX) return PWSCRAMBLE_ERROR_TOO_LONG;
  if (outSize < PWSCRAMBLE_ENCODED_SIZE(length)) return PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  return PWSCRAMBLE_OK;
}

// Built without optimisation or with AddressSanitizer, every local of the codec lives in its
// frame, vector registers included, and keeps the triples' values and digits there after it
// returns; optimised builds keep them in registers. tests/c_api/wipe_test.cpp checks each kind.
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
#define PWSCRAMBLE_LOCALS_IN_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PWSCRAMBLE_LOCALS_IN_FRAMES 1
#endif
#endif

#ifdef PWSCRAMBLE_LOCALS_IN_FRAMES
// Overwrites the stack below the calling frame, where the codec's frames were; 32 KiB is more
// than twice what the deepest codec call of the wipe test used: a vector decoding that leaves
// the text to the general reading, whose frame is below its own.
__attribute__((noinline)) void ClearCodecFrames() noexcept {
  char frames[32768];
  explicit_bzero(frames, sizeof frames);
}
#else
void ClearCodecFrames() noexcept {}
#endif

// Encodes length (0 to 254) bytes of password into out, which has room for them.
int EncodeInto(const void* password, std::size_t length, std::uint64_t seed, char* out) noexcept {
  // The encoder reads the caller's password where it is: no copy of it is made. An empty
  // password may be a null pointer, which is never read.
  // Every line of the library is sealed, so that a damaged digit of it shows.
  const std::size_t digits =
      codec::Encode(static_cast<const std::uint8_t*>(password), static_cast<std::uint8_t>(length),
                    seed, codec::MaskDigits::kSealed, out);
  ClearCodecFrames();
  return static_cast<int>(digits);
}

}  // namespace

extern "C" {

int pwscramble_encode(const void* password, size_t length, char* out, size_t out_size) {
  const pwscramble_status status = CheckEncodeArguments(password, length, out, out_size);
  if (status != PWSCRAMBLE_OK) return status;
  std::uint64_t seed;
  if (!RandomSeed(seed)) return PWSCRAMBLE_ERROR_RANDOM;
  return EncodeInto(password, length, seed, out);
}

int pwscramble_encode_seeded(const void* password, size_t length, uint64_t seed, char* out,
                             size_t out_size) {
  const pwscramble_status status = CheckEncodeArguments(password, length, out, out_size);
  if (status != PWSCRAMBLE_OK) return status;
  return EncodeInto(password, length, seed, out);
}

int pwscramble_decode(const char* text, size_t length, void* out, size_t out_size) {
  if (text == nullptr || out == nullptr) return PWSCRAMBLE_ERROR_NULL;
  // Longer than a line end after the longest readable text: nothing of it is read.
  if (length > kMaxEncodedDigits + 2) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  // The decoder reads the caller's text as it is and writes the password straight into out, only
  // once it knows that the text decodes and the password fits; a zero byte in the text makes one
  // that does not decode, so a damaged line cannot pass for a shorter one.
  const int decoded = codec::Decode(text, codec::WithoutLineEnd(text, length),
                                    static_cast<std::uint8_t*>(out), out_size);
  ClearCodecFrames();
  return decoded;
}

int pwscramble_is_encoder_form(const char* text, size_t length) {
  // Longer than a line end after the longest encoder text: nothing of it is read.
  if (text == nullptr || length > codec::EncodedLength(codec::kMaxEncodablePassword) + 2) return 0;
  const bool inForm = codec::IsEncoderForm(text, codec::WithoutLineEnd(text, length));
  ClearCodecFrames();
  return inForm ? 1 : 0;
}

int pwscramble_is_sealed(const char* text, size_t length) {
  // Longer than a line end after the longest encoder text: nothing of it is read.
  if (text == nullptr || length > codec::EncodedLength(codec::kMaxEncodablePassword) + 2) return 0;
  const bool sealed = codec::IsSealed(text, codec::WithoutLineEnd(text, length));
  ClearCodecFrames();
  return sealed ? 1 : 0;
}

// The one table of the library's messages, which the programs print too.
const char* pwscramble_strerror(int status) {
  if (status >= 0) return "success";
  switch (status) {
    case PWSCRAMBLE_ERROR_NULL:
      return "null pointer argument";
    case PWSCRAMBLE_ERROR_TOO_LONG:
      return "password longer than 254 bytes";
    case PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case PWSCRAMBLE_ERROR_NOT_ENCODED:
      return "not an encoded password";
    case PWSCRAMBLE_ERROR_RANDOM:
      return "no random bytes from the system";
    case PWSCRAMBLE_ERROR_NO_LINE:
      return "no encoded line";
    case PWSCRAMBLE_ERROR_SECOND_LINE:
      return "more than one line";
    case PWSCRAMBLE_ERROR_SELF_TEST_LINE:
      return "pwscramble's self-test line, which is no encoded password: the encoded line is the "
             "one before it";
    case PWSCRAMBLE_ERROR_BLANK_IN_LINE:
      return "a blank or tab in the encoded line, which holds digits alone";
    case PWSCRAMBLE_ERROR_BLANK_BEFORE:
      return "a blank line before an encoded line: blank lines may only come at the end";
    case PWSCRAMBLE_ERROR_COMMENT_LINE:
      return "a comment line: a stored file holds its encoded line alone";
    case PWSCRAMBLE_ERROR_FILE_TOO_LARGE:
      return "larger than any file that stores a password (4096 bytes)";
    case PWSCRAMBLE_ERROR_NOT_SEALED:
      return "damaged or not sealed";
    default:
      return "unknown error";
  }
}

void pwscramble_wipe(void* bytes, size_t length) {
  if (length != 0) explicit_bzero(bytes, length);
}

const char* pwscramble_version(void) {
  return PWSCRAMBLE_VERSION_STRING;
}

}  // extern "C"
