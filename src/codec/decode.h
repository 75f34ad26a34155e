// The decoder with its verdict, for interfaces that must tell a rejected text from the encoding
// of the empty password. Internal to the codec.
#ifndef PWSCRAMBLE_CODEC_DECODE_H
#define PWSCRAMBLE_CODEC_DECODE_H

#include "pwscramble/text.h"

namespace pwscramble {

// DecodePassword, with result set to the password; returns false when the text was rejected
// (result is then empty) and true when it decoded, to the empty text or any other.
bool DecodeChecked(char* text, ShortText& result) noexcept;

}  // namespace pwscramble

#endif  // PWSCRAMBLE_CODEC_DECODE_H
