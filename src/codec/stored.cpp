// SPDX-License-Identifier: MIT
// The rule for a file that stores one password: which shapes of file hold one encoded line, and
// which fault each other shape has. The programs and the Python module all read a stored file
// through this one function, so that they take and refuse the same files.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "pwscramble/pwscramble.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kSelfTestLine = "testing: ";

// The view's first bytes are prefix; std::string_view's own comparisons would bring in the C++
// library's exceptions, which the library does without.
bool StartsWith(std::string_view view, std::string_view prefix) noexcept {
  return view.size() >= prefix.size() &&
         std::memcmp(view.data(), prefix.data(), prefix.size()) == 0;
}

bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

// The C library's search, which takes many bytes a step, where a loop here takes one: every line
// of pwscramble-decode's batch mode is searched whole.
bool HoldsBlank(std::string_view line) noexcept {
  return std::memchr(line.data(), ' ', line.size()) != nullptr ||
         std::memchr(line.data(), '\t', line.size()) != nullptr;
}

bool IsBlankLine(std::string_view line) noexcept {
  for (const char c : line)
    if (!IsBlank(c)) return false;
  return true;
}

// A verdict and the line it names.
struct Found {
  int result;
  std::size_t start;
  std::size_t number;
};

Found FindStored(std::string_view file) noexcept {
  if (file.size() > PWSCRAMBLE_STORED_MAX) return {PWSCRAMBLE_ERROR_FILE_TOO_LARGE, 0, 0};
  std::size_t at = StartsWith(file, kByteOrderMark) ? kByteOrderMark.size() : 0;
  Found found = {PWSCRAMBLE_ERROR_NO_LINE, 0, 0};
  for (std::size_t number = 1; at < file.size(); ++number) {
    const void* const feed = std::memchr(file.data() + at, '\n', file.size() - at);
    const std::size_t end =
        feed == nullptr ? file.size()
                        : static_cast<std::size_t>(static_cast<const char*>(feed) - file.data());
    std::string_view line(file.data() + at, end - at);
    if (feed != nullptr && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t start = at;
    at = end + 1;
    if (IsBlankLine(line)) {
      if (found.result == PWSCRAMBLE_ERROR_NO_LINE && found.number == 0) found.number = number;
      continue;
    }
    if (found.result >= 0) {
      const bool selfTest = StartsWith(line, kSelfTestLine);
      return {selfTest ? PWSCRAMBLE_ERROR_SELF_TEST_LINE : PWSCRAMBLE_ERROR_SECOND_LINE, start,
              number};
    }
    // The first line that is not blank: the encoded line, unless blank lines came before it.
    if (found.number != 0) return {PWSCRAMBLE_ERROR_BLANK_BEFORE, 0, 1};
    if (line.front() == '#') return {PWSCRAMBLE_ERROR_COMMENT_LINE, start, number};
    if (HoldsBlank(line)) return {PWSCRAMBLE_ERROR_BLANK_IN_LINE, start, number};
    found = {static_cast<int>(line.size()), start, number};
  }
  if (found.result < 0) found.number = 0;
  return found;
}

}  // namespace

extern "C" {

int pwscramble_find_stored(const char* file, size_t size, size_t* line_start, size_t* line_number) {
  if (file == nullptr && size != 0) return PWSCRAMBLE_ERROR_NULL;
  const Found found =
      FindStored(file == nullptr ? std::string_view() : std::string_view(file, size));
  if (line_start != nullptr) *line_start = found.start;
  if (line_number != nullptr) *line_number = found.number;
  return found.result;
}

}  // extern "C"
