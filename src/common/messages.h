// SPDX-License-Identifier: MIT
// The messages more than one program gives about a line or a password. The library's own
// failures are told with its messages (pwscramble_strerror), never with copies here.
#ifndef PWSCRAMBLE_COMMON_MESSAGES_H
#define PWSCRAMBLE_COMMON_MESSAGES_H

namespace pwscramble {

inline constexpr char kBlankPassword[] = "blank password";
inline constexpr char kLineFeedInPassword[] = "password holds a line feed";
inline constexpr char kNoEncodedLine[] = "no encoded line";
inline constexpr char kByteOrderMarkRefused[] = "line starts with a UTF-8 byte-order mark";

}  // namespace pwscramble

#endif  // PWSCRAMBLE_COMMON_MESSAGES_H
