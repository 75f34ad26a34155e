// SPDX-License-Identifier: MIT
// No work buffer of the library holds a password once a call has returned. Each call runs on a
// stack of the test's own, painted with one byte value first; afterwards every byte that the
// call's frames left there is searched for the password in each form it takes inside the
// library: its bytes, its scrambled bytes, the salted values of the line's triples, each of them
// as a 16-bit word of eight times the value and a mask digit's draw (as the scalar encoder looks
// its triples up), and the line's digits (as written, and with the mask digits turned to 0 as the
// decoder leaves them).
// A single byte of it may stay in a spilled register; four in a row (eight of the words) are a
// buffer not cleared.
#include <gtest/gtest.h>
#include <ucontext.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

namespace {

constexpr unsigned char kPaint = 0xA5;
constexpr std::size_t kWindow = 4;  // bytes of one form in a row that count as a leak
constexpr std::size_t kDigitWindow = 2 * 3;

// The stack the calls run on, and what they read and write: none of it on the test's own stack.
alignas(64) unsigned char gStack[512 * 1024];
ucontext_t gCaller;
ucontext_t gCallee;
void (*gCall)();

std::string gPassword;
char gLine[PWSCRAMBLE_TEXT_MAX + 2];
std::size_t gLineLength = 0;
unsigned char gOut[PWSCRAMBLE_DECODED_MAX];
std::size_t gOutSize = 0;
int gReturned = 0;
alignas(pwscramble::Result<pwscramble::EncodedText>) unsigned char gTextResult[sizeof(
    pwscramble::Result<pwscramble::EncodedText>)];
alignas(pwscramble::Result<pwscramble::Password>) unsigned char gPasswordResult[sizeof(
    pwscramble::Result<pwscramble::Password>)];

void Trampoline() {
  gCall();
}

// Paints gStack, runs call on it and comes back; false when the system has no contexts.
bool RunOnPaintedStack(void (*call)()) {
  std::memset(gStack, kPaint, sizeof gStack);
  if (getcontext(&gCallee) != 0) return false;
  gCallee.uc_stack.ss_sp = gStack;
  gCallee.uc_stack.ss_size = sizeof gStack;
  gCallee.uc_link = &gCaller;
  makecontext(&gCallee, Trampoline, 0);
  gCall = call;
  return swapcontext(&gCaller, &gCallee) == 0;
}

// The values of the line's triples, as the decoder reads the encoder's form.
std::vector<unsigned char> TripleValues(std::string_view digits) {
  std::vector<unsigned char> values;
  for (std::size_t at = 0; at + 3 <= digits.size(); at += 3) {
    const int hundreds = digits[at] <= '2' ? digits[at] - '0' : 0;
    values.push_back(static_cast<unsigned char>(hundreds * 100 + (digits[at + 1] - '0') * 10 +
                                                digits[at + 2] - '0'));
  }
  return values;
}

struct Form {
  std::string name;
  std::string bytes;
  std::size_t window;
  bool maskDigits;  // a digit 3 to 9 that begins a triple may also stand as 0
  bool draws;       // the low three bits of each 16-bit word's lowest byte may be any
};

// The forms of gPassword that its line gLine holds.
std::vector<Form> FormsOf(std::string_view line) {
  const std::vector<unsigned char> values = TripleValues(line);
  const unsigned char salts[2] = {values.front(), values.back()};
  std::string salted;
  std::string scrambled;
  std::string words;
  for (std::size_t k = 1; k + 1 < values.size(); ++k) {
    salted.push_back(static_cast<char>(values[k]));
    scrambled.push_back(static_cast<char>(values[k] ^ salts[k % 2]));
    const auto word = static_cast<std::uint16_t>(values[k] * 8u);
    char bytes[2];
    std::memcpy(bytes, &word, 2);
    words.append(bytes, 2);
  }
  // The body's digits, without the salts: the salts alone tell nothing of the password.
  const std::string body(line.substr(3, line.size() - 6));
  return {{"the password", gPassword, kWindow, false, false},
          {"the scrambled password", scrambled, kWindow, false, false},
          {"the values of the line's triples", salted, kWindow, false, false},
          // Free bits in every word, so that four bytes of them can match other data on the
          // stack by chance: a buffer of this form left uncleared is eight bytes in a row.
          {"the values of the line's triples as words", words, 2 * kWindow, false, true},
          {"the line's digits", body, kDigitWindow, true, false}};
}

bool Matches(const unsigned char* at, const Form& form, std::size_t from) {
  for (std::size_t i = 0; i < form.window; ++i) {
    const char want = form.bytes[from + i];
    const bool lead = (from + i) % 3 == 0 && want >= '3' && want <= '9';
    const bool draw =
        form.draws && (from + i) % 2 == (std::endian::native == std::endian::little ? 0 : 1);
    const unsigned char ignored = draw ? 7 : 0;
    if ((at[i] | ignored) != (static_cast<unsigned char>(want) | ignored) &&
        !(form.maskDigits && lead && at[i] == '0'))
      return false;
  }
  return true;
}

// How far below the top of gStack the call's frames reached: the bytes that are no longer paint.
std::size_t Depth() {
  for (std::size_t at = 0; at < sizeof gStack; ++at)
    if (gStack[at] != kPaint) return sizeof gStack - at;
  return 0;
}

// Where in the used part of gStack some window of a form lies, as text for a failure message;
// empty if nowhere.
std::string FindLeak(const std::vector<Form>& forms) {
  const std::size_t start = sizeof gStack - Depth();
  for (const Form& form : forms) {
    for (std::size_t from = 0; from + form.window <= form.bytes.size(); ++from) {
      for (std::size_t at = start; at + form.window <= sizeof gStack; ++at) {
        if (Matches(gStack + at, form, from))
          return form.name + " (from byte " + std::to_string(from) + ") at " +
                 std::to_string(sizeof gStack - at) + " bytes below the stack's top";
      }
    }
  }
  return "";
}

std::string_view PasswordView() {
  return gPassword;
}

std::string_view LineView() {
  return {gLine, gLineLength};
}

struct Call {
  const char* name;
  void (*run)();
  int expected;  // what gReturned must be afterwards
  // Salted from the system: of the forms, only the password and its scrambled bytes, which no
  // salt changes, are known; the line's values and digits are another line's.
  bool randomSalts = false;
};

// Passwords of lengths that the vector code takes each way it has: a line that keeps its values
// in registers, in each shape it reads and writes them (up to 16 triples, up to 32, up to 35),
// and lines that keep them in a buffer.
class Wipe : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Lengths, Wipe, testing::Values(64u, 12u, 20u, 29u, 30u, 32u));

TEST_P(Wipe, NoCallLeavesThePasswordOnItsStack) {
  // Bytes of every kind, none of four in a row found in a frame by chance.
  gPassword.clear();
  for (unsigned i = 0; i < GetParam(); ++i)
    gPassword.push_back(static_cast<char>((i * 89u + 23u) % 256u));
  const int digits =
      pwscramble_encode_seeded(gPassword.data(), gPassword.size(), 42u, gLine, sizeof gLine);
  ASSERT_EQ(digits, static_cast<int>(3 * (GetParam() + 3)));
  const std::string line(gLine, static_cast<std::size_t>(digits));
  const std::vector<Form> forms = FormsOf(line);
  const std::vector<Form> saltFree = {forms[0], forms[1]};
  const int length = static_cast<int>(gPassword.size());

  // Each call with the line it needs in gLine (the line and "\r\n", or damaged) and gOutSize.
  struct Setup {
    std::string line;
    std::size_t outSize;
  };
  const std::string damaged =
      line.substr(0, line.size() - 9) + "1 2" + line.substr(line.size() - 6);
  const Call calls[] = {
      {"pwscramble_encode",
       [] {
         gReturned = pwscramble_encode(gPassword.data(), gPassword.size(), gLine, sizeof gLine);
       },
       digits, true},
      {"pwscramble_encode_seeded",
       [] {
         gReturned =
             pwscramble_encode_seeded(gPassword.data(), gPassword.size(), 42u, gLine, sizeof gLine);
       },
       digits},
      {"pwscramble_decode",
       [] { gReturned = pwscramble_decode(gLine, gLineLength, gOut, gOutSize); }, length},
      {"pwscramble_decode into a buffer one byte short",
       [] { gReturned = pwscramble_decode(gLine, gLineLength, gOut, gOutSize); },
       PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
      {"pwscramble_decode of a line damaged in its last body triple",
       [] { gReturned = pwscramble_decode(gLine, gLineLength, gOut, gOutSize); },
       PWSCRAMBLE_ERROR_NOT_ENCODED},
      {"pwscramble_is_encoder_form",
       [] { gReturned = pwscramble_is_encoder_form(gLine, gLineLength); }, 1},
      {"pwscramble_is_sealed", [] { gReturned = pwscramble_is_sealed(gLine, gLineLength); }, 1},
      {"pwscramble::Encode",
       [] {
         const auto* r = new (gTextResult)
             pwscramble::Result<pwscramble::EncodedText>(pwscramble::Encode(PasswordView()));
         gReturned = static_cast<int>(r->value().size());
       },
       digits, true},
      {"pwscramble::EncodeSeeded",
       [] {
         const auto* r = new (gTextResult) pwscramble::Result<pwscramble::EncodedText>(
             pwscramble::EncodeSeeded(PasswordView(), 42u));
         gReturned = static_cast<int>(r->value().size());
       },
       digits},
      {"pwscramble::Decode",
       [] {
         const auto* r = new (gPasswordResult)
             pwscramble::Result<pwscramble::Password>(pwscramble::Decode(LineView()));
         gReturned = static_cast<int>(r->value().size());
       },
       length},
      {"pwscramble::IsEncoderForm",
       [] { gReturned = pwscramble::IsEncoderForm(LineView()) ? 1 : 0; }, 1},
  };
  const Setup setups[] = {
      {line, 0},
      {line, 0},
      {line + "\r\n", sizeof gOut},
      {line, gPassword.size() - 1},
      {damaged, sizeof gOut},
      {line + "\r\n", 0},
      {line + "\r\n", 0},
      {line, 0},
      {line, 0},
      {line + "\n", 0},
      {line + "\n", 0},
  };
  static_assert(std::size(calls) == std::size(setups));

  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(calls[i].name);
    std::memcpy(gLine, setups[i].line.data(), setups[i].line.size());
    gLineLength = setups[i].line.size();
    gOutSize = setups[i].outSize;
    gReturned = -100;
    ASSERT_TRUE(RunOnPaintedStack(calls[i].run));
    EXPECT_EQ(gReturned, calls[i].expected);
    // The call's frames reached into the painted area; a test that saw none would prove nothing.
    EXPECT_GE(Depth(), 32u);
    EXPECT_EQ(FindLeak(calls[i].randomSalts ? saltFree : forms), "");
  }
  std::launder(reinterpret_cast<pwscramble::Result<pwscramble::EncodedText>*>(gTextResult))
      ->~Result();
  std::launder(reinterpret_cast<pwscramble::Result<pwscramble::Password>*>(gPasswordResult))
      ->~Result();
}

}  // namespace
