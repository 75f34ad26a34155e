// SPDX-License-Identifier: MIT
// The C interface over the C++ one. Every entry point checks its arguments before it touches a
// caller's buffer, so that a failed call leaves the buffer as it was.
#include <cstring>
#include <string_view>

#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

namespace {

using pwscramble::EncodedText;

// Checks the arguments of both encoders; 0 when they may go ahead.
int CheckEncodeArguments(const void* password, std::size_t length, const char* out,
                         std::size_t outSize) noexcept {
  if (out == nullptr || (password == nullptr && length != 0)) return PWSCRAMBLE_ERROR_NULL;
  if (length > PWSCRAMBLE_PASSWORD_MAX) return PWSCRAMBLE_ERROR_TOO_LONG;
  if (outSize < PWSCRAMBLE_ENCODED_SIZE(length)) return PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  return 0;
}

std::string_view ViewOf(const void* bytes, std::size_t length) noexcept {
  return length == 0 ? std::string_view()
                     : std::string_view(static_cast<const char*>(bytes), length);
}

int Deliver(const std::optional<EncodedText>& encoded, char* out) noexcept {
  if (!encoded) return PWSCRAMBLE_ERROR_RANDOM;
  std::memcpy(out, encoded->c_str(), encoded->size() + 1);
  return static_cast<int>(encoded->size());
}

}  // namespace

extern "C" {

int pwscramble_encode(const void* password, size_t length, char* out, size_t out_size) {
  const int error = CheckEncodeArguments(password, length, out, out_size);
  if (error != 0) return error;
  return Deliver(pwscramble::Encode(ViewOf(password, length)), out);
}

int pwscramble_encode_seeded(const void* password, size_t length, uint64_t seed, char* out,
                             size_t out_size) {
  const int error = CheckEncodeArguments(password, length, out, out_size);
  if (error != 0) return error;
  return Deliver(pwscramble::EncodeSeeded(ViewOf(password, length), seed), out);
}

int pwscramble_decode(const char* text, size_t length, void* out, size_t out_size) {
  if (text == nullptr || out == nullptr) return PWSCRAMBLE_ERROR_NULL;
  const std::optional<pwscramble::Password> password = pwscramble::Decode(ViewOf(text, length));
  if (!password) return PWSCRAMBLE_ERROR_NOT_ENCODED;
  if (out_size < password->size()) return PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL;
  std::memcpy(out, password->data(), password->size());
  return static_cast<int>(password->size());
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
    case PWSCRAMBLE_ERROR_RANDOM:
      return "no random bytes from the system";
    default:
      return "unknown error";
  }
}

const char* pwscramble_version(void) {
  return PWSCRAMBLE_VERSION_STRING;
}

}  // extern "C"
