// SPDX-License-Identifier: MIT
// pwscramble C++ interface: a keyless, salted, reversible scramble of a password into a line of
// decimal digits. Header-only over the C functions of pwscramble.h, so that no C++ name and no
// class layout is part of the library's binary interface; it needs C++17 and works with
// libstdc++ and libc++ (tests/codec/interface_compile.cmake compiles it with both).
//
// This is obfuscation, not encryption: anyone with a decoder restores the password. The encoded
// text deserves the same care as the password itself.
//
// Nothing here allocates (but the explicit conversion to std::string), throws, ends the process,
// writes to a handle or keeps state between calls: results are fixed-capacity values, and a
// failure carries its status. Every function may run on several threads at once.
#ifndef PWSCRAMBLE_PWSCRAMBLE_HPP
#define PWSCRAMBLE_PWSCRAMBLE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pwscramble/pwscramble.h"

namespace pwscramble {

// Longest password, in bytes, that can be encoded.
inline constexpr std::size_t kMaxPasswordLength = PWSCRAMBLE_PASSWORD_MAX;
// Most digits of an encoded text: the encoding of a 254-byte password.
inline constexpr std::size_t kMaxEncodedLength = PWSCRAMBLE_ENCODED_MAX - 1;
// Longest password that a text decodes to: a text not written by the encoder may give 255 bytes.
inline constexpr std::size_t kMaxDecodedLength = PWSCRAMBLE_DECODED_MAX;

// The outcome of a call: the values of pwscramble_status.
enum class Status : int {
  kOk = PWSCRAMBLE_OK,
  kNullPointer = PWSCRAMBLE_ERROR_NULL,
  kTooLong = PWSCRAMBLE_ERROR_TOO_LONG,
  kBufferTooSmall = PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL,
  kNotEncoded = PWSCRAMBLE_ERROR_NOT_ENCODED,
  kNoRandomBytes = PWSCRAMBLE_ERROR_RANDOM,
  kNoLine = PWSCRAMBLE_ERROR_NO_LINE,
  kTwoLines = PWSCRAMBLE_ERROR_SECOND_LINE,
  kSelfTestLine = PWSCRAMBLE_ERROR_SELF_TEST_LINE,
  kBlankInLine = PWSCRAMBLE_ERROR_BLANK_IN_LINE,
  kBlankBefore = PWSCRAMBLE_ERROR_BLANK_BEFORE,
  kCommentLine = PWSCRAMBLE_ERROR_COMMENT_LINE,
  kFileTooLarge = PWSCRAMBLE_ERROR_FILE_TOO_LARGE,
  kNotSealed = PWSCRAMBLE_ERROR_NOT_SEALED,
};

// Most bytes of a file that stores one password; FindStored refuses a larger one.
inline constexpr std::size_t kMaxStoredFileSize = PWSCRAMBLE_STORED_MAX;

// The library's message for status, such as "not an encoded password": pwscramble_strerror's
// constant text, so data() is zero-terminated; "success" for kOk, "unknown error" for a value
// that is none of the above.
[[nodiscard]] inline std::string_view Message(Status status) noexcept {
  return pwscramble_strerror(static_cast<int>(status));
}

template <class T>
class Result;

// An encoded text: 9 to 771 ASCII digits, followed by a zero byte in memory; empty in a failed
// Result. Its bytes are cleared when it is destroyed.
class EncodedText {
 public:
  EncodedText() noexcept { digits_[0] = '\0'; }
  EncodedText(const EncodedText& other) noexcept : size_(other.size_) {
    std::memcpy(digits_, other.digits_, other.size_ + 1);
  }
  EncodedText& operator=(const EncodedText& other) noexcept {
    if (this != &other) {
      pwscramble_wipe(digits_, size_);
      size_ = other.size_;
      std::memcpy(digits_, other.digits_, other.size_ + 1);
    }
    return *this;
  }
  ~EncodedText() { pwscramble_wipe(digits_, size_); }

  [[nodiscard]] std::string_view view() const noexcept { return {digits_, size_}; }
  [[nodiscard]] const char* c_str() const noexcept { return digits_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  friend class Result<EncodedText>;
  // Only the digits written and their terminator are ever read, so the rest is not zero-filled.
  std::size_t size_ = 0;
  char digits_[kMaxEncodedLength + 1];
};

// A decoded password: 0 to 255 bytes of any value (no terminator is added: the password may
// hold zero bytes); the empty password is a value like any other. Its bytes are cleared when it
// is destroyed.
class Password {
 public:
  Password() noexcept {}
  Password(const Password& other) noexcept : size_(other.size_) {
    std::memcpy(bytes_, other.bytes_, other.size_);
  }
  Password& operator=(const Password& other) noexcept {
    if (this != &other) {
      pwscramble_wipe(bytes_, size_);
      size_ = other.size_;
      std::memcpy(bytes_, other.bytes_, other.size_);
    }
    return *this;
  }
  ~Password() { pwscramble_wipe(bytes_, size_); }

  [[nodiscard]] std::string_view view() const noexcept { return {bytes_, size_}; }
  [[nodiscard]] const char* data() const noexcept { return bytes_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

  // A copy in a std::string, which allocates and is not cleared when it is destroyed: the
  // password stays in freed memory until that is reused.
  explicit operator std::string() const { return std::string(bytes_, size_); }

  friend bool operator==(const Password& password, std::string_view other) noexcept {
    return password.view() == other;
  }
  friend bool operator==(std::string_view other, const Password& password) noexcept {
    return password.view() == other;
  }
  friend bool operator!=(const Password& password, std::string_view other) noexcept {
    return password.view() != other;
  }
  friend bool operator!=(std::string_view other, const Password& password) noexcept {
    return password.view() != other;
  }

 private:
  friend class Result<Password>;
  std::size_t size_ = 0;
  // Only the first size_ bytes are ever read, so the rest is not zero-filled.
  char bytes_[kMaxDecodedLength];
};

// A value, or the status of the failure that left it empty, as the functions below return it
// (only they make one). Test it before use: on a failure value() is the empty EncodedText or
// Password, which is not a value the function gave.
template <class T>
class [[nodiscard]] Result {
 public:
  explicit operator bool() const noexcept { return status_ == Status::kOk; }
  [[nodiscard]] bool ok() const noexcept { return status_ == Status::kOk; }
  [[nodiscard]] Status status() const noexcept { return status_; }
  // Message(status()), "success" for a value.
  [[nodiscard]] std::string_view message() const noexcept { return Message(status_); }

  [[nodiscard]] const T& value() const noexcept { return value_; }
  [[nodiscard]] const T& operator*() const noexcept { return value_; }
  [[nodiscard]] const T* operator->() const noexcept { return &value_; }

 private:
  friend Result<EncodedText> EncodeSeeded(std::string_view, std::uint64_t) noexcept;
  friend Result<EncodedText> Encode(std::string_view) noexcept;
  friend Result<Password> Decode(std::string_view) noexcept;

  Result() noexcept = default;

  // Takes the return of a C function: a count of bytes written into the value, or a status.
  void Take(int returned) noexcept {
    if (returned < 0) {
      status_ = static_cast<Status>(returned);
    } else {
      value_.size_ = static_cast<std::size_t>(returned);
    }
  }
  char* Digits() noexcept { return value_.digits_; }
  void* Bytes() noexcept { return value_.bytes_; }

  T value_;
  Status status_ = Status::kOk;
};

// The encoded text of password with the salts drawn from seed, sealed as Encode's: one version of
// the library always gives the same text for the same password and seed. For tests and
// reproducible output; a known seed makes the text predictable. Fails only with kTooLong, for a
// password of more than 254 bytes.
[[nodiscard]] inline Result<EncodedText> EncodeSeeded(std::string_view password,
                                                      std::uint64_t seed) noexcept {
  Result<EncodedText> result;
  result.Take(pwscramble_encode_seeded(password.data(), password.size(), seed, result.Digits(),
                                       kMaxEncodedLength + 1));
  return result;
}

// The encoded text of password, salted from the system's random source (getrandom) and sealed
// (IsSealed), so that two calls give the same text exactly when their two salts are the same, 1
// in 65,536. Fails with kTooLong for a password of more than 254 bytes,
// and kNoRandomBytes when the random source gives nothing. Every byte value is accepted.
[[nodiscard]] inline Result<EncodedText> Encode(std::string_view password) noexcept {
  Result<EncodedText> result;
  result.Take(
      pwscramble_encode(password.data(), password.size(), result.Digits(), kMaxEncodedLength + 1));
  return result;
}

// The password that line encodes; fails with kNotEncoded when it is not an encoded text. One
// line end after the digits, "\n" or "\r\n", is accepted, so a line read from a file decodes as
// it is. The encoding of the empty password gives a Password of size 0. Reads at most
// PWSCRAMBLE_TEXT_MAX + 2 (776) bytes of line; never writes into it.
[[nodiscard]] inline Result<Password> Decode(std::string_view line) noexcept {
  Result<Password> result;
  // An empty view may hold a null pointer, which the C function takes for a missing argument.
  result.Take(pwscramble_decode(line.empty() ? "" : line.data(), line.size(), result.Bytes(),
                                kMaxDecodedLength));
  return result;
}

// True when line (with one line end accepted, as for Decode) is exactly what the encoder writes:
// digits only, a whole number of triples (3 to 257 of them), every triple a hundreds digit 1 or 2
// for a value of 100 to 255 or a mask digit 3 to 9 for a value below 100, and the length triple
// matching the number of body triples. Such a line always decodes. Reads at most
// PWSCRAMBLE_ENCODED_MAX + 1 (773) bytes of line.
[[nodiscard]] inline bool IsEncoderForm(std::string_view line) noexcept {
  return pwscramble_is_encoder_form(line.data(), line.size()) == 1;
}

// The encoded line of a file that stores one password, as FindStored gives it.
struct FoundLine {
  Status status;  // kOk, or the file's fault
  std::string_view
      line;            // the encoded line without its line end, within the file; empty on a fault
  std::size_t number;  // the line's number from 1, or the line at fault; 0 for the whole file
};

// The encoded line of file, the bytes of a file that stores one password, by the rule that every
// program of pwscramble reads such a file by (pwscramble_find_stored in pwscramble.h): a UTF-8
// byte-order mark, the line, then blank lines alone. Whether the line decodes is Decode's to tell.
[[nodiscard]] inline FoundLine FindStored(std::string_view file) noexcept {
  std::size_t start = 0;
  std::size_t number = 0;
  const int found =
      pwscramble_find_stored(file.empty() ? "" : file.data(), file.size(), &start, &number);
  if (found < 0) return {static_cast<Status>(found), {}, number};
  return {Status::kOk, std::string_view(file.data() + start, static_cast<std::size_t>(found)),
          number};
}

// True when line (with one line end accepted, as for Decode) is sealed: in the encoder's form and
// every mask digit the one that the line's own values give it, as Encode and EncodeSeeded write
// them, so that a damaged digit shows. Keyless: it catches damage, it does not authenticate.
// Reads at most PWSCRAMBLE_ENCODED_MAX + 1 (773) bytes of line.
[[nodiscard]] inline bool IsSealed(std::string_view line) noexcept {
  return pwscramble_is_sealed(line.data(), line.size()) == 1;
}

// The version of the library that is running, "MAJOR.MINOR.PATCH".
[[nodiscard]] inline std::string_view Version() noexcept {
  return pwscramble_version();
}

}  // namespace pwscramble

#endif  // PWSCRAMBLE_PWSCRAMBLE_HPP
