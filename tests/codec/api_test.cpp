// SPDX-License-Identifier: MIT
// The public C++ interface as a user meets it: results that carry the status of a failure and
// tell it from the empty password, line ends, the length limit, inputs left alone, salts from the
// system, reproducible seeded output, the encoder's form, passwords that compare with views and
// convert to strings only when asked, results that clear themselves, and the read bounds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codec/internal.h"
#include "codec_support.h"
#include "deny_getrandom.h"
#include "format_oracle.h"
#include "pwscramble/pwscramble.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {
namespace {

// The internal operations beside the public interface, whose names differ from them or take
// other arguments.
using namespace codec;  // NOLINT(google-build-using-namespace)

using pwscramble_test::EncodeText;
using pwscramble_test::GuardedBytes;
using pwscramble_test::SealedText;
using pwscramble_test::TriplesOf;
using pwscramble_test::Visible;

// Every byte value in turn from start, zero bytes included.
std::string BytesOf(std::size_t length, unsigned start = 0) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((start + i * 7) % 256);
  return bytes;
}

std::string Seeded(std::string_view password, std::uint64_t seed) {
  const Result<EncodedText> text = EncodeSeeded(password, seed);
  return text ? std::string(text->view()) : std::string("(failed)");
}

TEST(Api, TheEmptyPasswordIsNoFailure) {
  const Result<EncodedText> encoded = Encode("");
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(encoded->size(), 9u);
  const Result<Password> decoded = Decode(encoded->view());
  ASSERT_TRUE(decoded.ok()) << "the empty password decoded as a failure";
  EXPECT_EQ(decoded.status(), Status::kOk);
  EXPECT_TRUE(decoded->empty());
  EXPECT_EQ(decoded->size(), 0u);
  EXPECT_TRUE(*decoded == "");
  // Texts that are no encoding at all are failures, not the empty password.
  for (std::string_view failing : {"", "\n", "\r\n", "123456", "123"}) {
    EXPECT_FALSE(Decode(failing).ok()) << Visible(failing);
  }
  // A default view points nowhere; the library must not hand its null pointer on.
  const Result<EncodedText> fromNothing = EncodeSeeded(std::string_view(), 1);
  ASSERT_TRUE(fromNothing.ok());
  EXPECT_TRUE(Decode(fromNothing->view())->empty());
  EXPECT_TRUE(Encode(std::string_view()).ok());
  EXPECT_FALSE(Decode(std::string_view()).ok());
}

// The C++ status is the C one, and its message is the C table's.
TEST(Api, StatusesAreTheCStatusesWithTheirMessages) {
  struct Row {
    Status status;
    pwscramble_status c;
    std::string_view message;
  };
  const Row rows[] = {
      {Status::kOk, PWSCRAMBLE_OK, "success"},
      {Status::kNullPointer, PWSCRAMBLE_ERROR_NULL, "null pointer argument"},
      {Status::kTooLong, PWSCRAMBLE_ERROR_TOO_LONG, "password longer than 254 bytes"},
      {Status::kBufferTooSmall, PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL, "output buffer too small"},
      {Status::kNotEncoded, PWSCRAMBLE_ERROR_NOT_ENCODED, "not an encoded password"},
      {Status::kNoRandomBytes, PWSCRAMBLE_ERROR_RANDOM, "no random bytes from the system"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(static_cast<int>(row.status), static_cast<int>(row.c));
    EXPECT_EQ(Message(row.status), row.message);
    EXPECT_EQ(Message(row.status).data(), std::string_view(pwscramble_strerror(row.c)).data())
        << "a second message table";
    // The text is zero-terminated, for printf("%s", ...message().data()).
    EXPECT_EQ(Message(row.status).data()[row.message.size()], '\0');
  }
  EXPECT_EQ(Message(static_cast<Status>(PWSCRAMBLE_ERROR_NOT_SEALED - 1)), "unknown error");
}

template <class T>
void ExpectFailure(const Result<T>& result, Status status, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result);
  EXPECT_EQ(result.status(), status);
  EXPECT_EQ(result.message(), Message(status));
  EXPECT_EQ(result->size(), 0u) << "a failure holds a value";
}

// Each way each function fails, with the status the C function gives for it.
TEST(Api, FailuresCarryTheirStatus) {
  for (std::size_t length : {255u, 256u, 10000u}) {
    const std::string tooLong = BytesOf(length);
    const std::string what = "a password of " + std::to_string(length) + " bytes";
    ExpectFailure(Encode(tooLong), Status::kTooLong, what);
    ExpectFailure(EncodeSeeded(tooLong, 3), Status::kTooLong, what);
  }
  const std::string good = Seeded("correct horse", 11);
  const std::string notEncoded[] = {
      "",
      "\n",
      "12",
      "123",
      "123456",
      good.substr(0, good.size() - 1),
      good + "\r",
      good + "\n\n",
      good.substr(0, 10) + "x" + good.substr(11),
      std::string(good).replace(20, 1, 1, '\0'),
      "300302345300",  // the length 2 with one byte behind it
      TriplesOf(std::vector<int>(259, 0)),
      std::string(10000, '1'),
  };
  for (const std::string& line : notEncoded)
    ExpectFailure(Decode(line), Status::kNotEncoded, Visible(line));
  ExpectFailure(Decode(std::string_view()), Status::kNotEncoded, "a view of nothing");
  const Result<Password> decoded = Decode(good);
  EXPECT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.status(), Status::kOk);
  EXPECT_EQ(decoded.message(), "success");
}

// In a child process whose getrandom always fails, Encode says so; EncodeSeeded needs no
// random source.
TEST(Api, EncodeWithoutARandomSourceFailsWithItsStatus) {
#ifdef PWSCRAMBLE_TEST_CAN_DENY_GETRANDOM
  constexpr int kSkipped = 77;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!DenyGetrandom()) _exit(kSkipped);
    const Result<EncodedText> unseeded = Encode("hunter2");
    const bool reported = unseeded.status() == Status::kNoRandomBytes && unseeded->size() == 0 &&
                          unseeded.message() == "no random bytes from the system";
    _exit(reported && EncodeSeeded("hunter2", 1).ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "no seccomp filter for getrandom here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#else
  GTEST_SKIP() << "no seccomp filter for getrandom on this system";
#endif
}

TEST(Api, OneLineEndIsAcceptedAndNothingMore) {
  struct Ending {
    const char* before;
    const char* after;
    bool accepted;
  };
  const Ending endings[] = {
      {"", "", true},          {"", "\n", true},      {"", "\r\n", true},
      {"", "\r", false},       {"", "\n\n", false},   {"", "\r\n\r\n", false},
      {"", "\n\r\n", false},   {"", "\r\n\n", false}, {"", "\r\r\n", false},
      {"", " \n", false},      {"", "\n ", false},    {"\n", "", false},
      {"\r\n", "\r\n", false}, {" ", "\n", false},
  };
  for (const std::string& password : {std::string(), std::string("x"), BytesOf(254, 3)}) {
    const std::string text = Seeded(password, 7);
    for (const Ending& e : endings) {
      const std::string line = e.before + text + e.after;
      SCOPED_TRACE(testing::Message() << "length " << password.size() << ", " << Visible(e.before)
                                      << "text" << Visible(e.after));
      const Result<Password> decoded = Decode(line);
      ASSERT_EQ(decoded.ok(), e.accepted);
      if (decoded) {
        EXPECT_EQ(decoded->view(), password);
      }
      EXPECT_EQ(IsEncoderForm(line), e.accepted);
    }
  }
}

TEST(Api, PasswordsUpTo254BytesAreEncodedAndLongerOnesRefused) {
  const std::string longest = BytesOf(254);
  for (const Result<EncodedText>& text : {Encode(longest), EncodeSeeded(longest, 3)}) {
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->size(), kMaxEncodedLength);
    EXPECT_EQ(std::strlen(text->c_str()), kMaxEncodedLength);
    const Result<Password> decoded = Decode(text->view());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->view(), longest);
  }
  for (std::size_t length : {255u, 256u, 10000u}) {
    const std::string tooLong = BytesOf(length);
    EXPECT_FALSE(Encode(tooLong).ok()) << "length " << length;
    EXPECT_FALSE(EncodeSeeded(tooLong, 3).ok()) << "length " << length;
  }
  // A text the encoder never writes decodes to 255 bytes, the most a Password holds.
  std::vector<int> values = {0, 255};
  for (int i = 1; i <= 256; ++i)
    values.push_back(i % 256);
  const Result<Password> most = Decode(TriplesOf(values));
  ASSERT_TRUE(most.ok());
  EXPECT_EQ(most->size(), kMaxDecodedLength);
}

// Texts the decoder rewrites in its own copy: mask digits, and a zero byte behind a bad triple.
std::vector<std::string> TextsTheDecoderWouldRewrite() {
  const std::string good = Seeded("correct horse", 11);
  std::string badBody = good;
  badBody[10] = ' ';
  std::string badFirst = good;
  badFirst[1] = 'x';
  return {good, good + "\r\n", badBody, badFirst, TriplesOf(std::vector<int>(258, 5))};
}

TEST(Api, InputsAreNeverChanged) {
  GuardedBytes guarded(1024);
  ASSERT_TRUE(guarded.ok());
  for (const std::string& line : TextsTheDecoderWouldRewrite()) {
    SCOPED_TRACE(line);
    const char* placed = guarded.Place(line);
    // A write into the read-only pages would end the test with a fault.
    ASSERT_TRUE(guarded.MakeReadOnly());
    const std::string_view view(placed, line.size());
    const Result<Password> first = Decode(view);
    const Result<Password> second = Decode(view);
    ASSERT_EQ(first.ok(), second.ok());
    if (first) {
      EXPECT_EQ(first->view(), second->view());
    }
    static_cast<void>(IsEncoderForm(view));
    EXPECT_EQ(view, line);
  }
  const std::string password = BytesOf(254);
  const char* placed = guarded.Place(password);
  ASSERT_TRUE(guarded.MakeReadOnly());
  ASSERT_TRUE(Encode(std::string_view(placed, password.size())).ok());
  ASSERT_TRUE(EncodeSeeded(std::string_view(placed, password.size()), 1).ok());
  EXPECT_EQ(std::string_view(placed, password.size()), password);
}

TEST(Api, DecodeAndIsEncoderFormReadOnlyWhatTheyMay) {
  GuardedBytes guarded(2 * 4096);
  ASSERT_TRUE(guarded.ok());
  // Views that end right at the inaccessible page, of every kind of length up to 776 bytes.
  for (std::size_t length : {0u, 1u, 100u, 253u, 254u}) {
    const std::string text = Seeded(BytesOf(length), length);
    for (const char* ending : {"", "\n", "\r\n"}) {
      const std::string line = text + ending;
      const Result<Password> decoded = Decode({guarded.Place(line), line.size()});
      ASSERT_TRUE(decoded.ok()) << "length " << length << Visible(ending);
      EXPECT_EQ(decoded->view(), BytesOf(length));
    }
  }
  const std::string longest = TriplesOf(std::vector<int>(258, 100)) + "\r\n";
  ASSERT_EQ(longest.size(), 776u);
  EXPECT_TRUE(Decode({guarded.Place(longest), longest.size()}).ok());
  EXPECT_FALSE(Decode({guarded.Place(""), 0}).ok());
  // Views that go on into the inaccessible page: 776 bytes are readable, and the decoder must
  // tell from the view's size alone that the line is too long.
  const char* start = guarded.Place(longest);
  for (std::size_t size : {777u, 778u, 1000u, 776u + 4096u}) {
    EXPECT_FALSE(Decode({start, size}).ok()) << "size " << size;
  }
  // IsEncoderForm reads no more than the longest encoder text and "\r\n", 773 bytes.
  const std::string longestForm = Seeded(BytesOf(254), 3) + "\r\n";
  ASSERT_EQ(longestForm.size(), 773u);
  start = guarded.Place(longestForm);
  EXPECT_TRUE(IsEncoderForm({start, longestForm.size()}));
  EXPECT_TRUE(IsSealed({start, longestForm.size()}));
  for (std::size_t size : {774u, 776u, 1000u, 773u + 4096u}) {
    EXPECT_FALSE(IsEncoderForm({start, size})) << "size " << size;
    EXPECT_FALSE(IsSealed({start, size})) << "size " << size;
  }
}

TEST(Api, IsSealedTellsTheLibrarysLines) {
  const Result<EncodedText> unseeded = Encode("Tr0ub4dor&3");
  ASSERT_TRUE(unseeded.ok());
  EXPECT_TRUE(IsSealed(unseeded->view()));
  const std::string line = Seeded("Tr0ub4dor&3", 4);
  EXPECT_TRUE(IsSealed(line));
  EXPECT_TRUE(IsSealed(line + "\r\n"));
  EXPECT_FALSE(IsSealed(line + " "));
  // The same values with the tool's drawn mask digits, and with one mask digit changed.
  const std::string drawn = EncodeText("0123456789abcdefghijklmnopqrstuv", 5);
  EXPECT_TRUE(IsEncoderForm(drawn));
  EXPECT_FALSE(IsSealed(drawn));
  std::size_t mask = 0;
  while (mask < line.size() && line[mask] <= '2')
    mask += 3;
  ASSERT_LT(mask, line.size()) << "no mask digit in " << line;
  std::string changed = line;
  changed[mask] = line[mask] == '9' ? '3' : static_cast<char>(line[mask] + 1);
  EXPECT_FALSE(IsSealed(changed)) << changed;
  EXPECT_FALSE(IsSealed(std::string_view()));
}

TEST(Api, UnseededEncodingsRepeatOnlyWithTheirSalts) {
  // A sealed line is its password and its two salts: two encodings are the same text exactly
  // when their salts are, which among 1000 encodings happens to about 7.6 pairs. Salts drawn
  // from the system's random source repeat so rarely that 50 lost among 1000 are a fault, not
  // chance; salts that do not vary lose all but one.
  const std::string password = "0123456789abcdefghijklmnopqrstuv";
  std::map<std::string, std::string> textOfSalts;
  for (int i = 0; i < 1000; ++i) {
    const Result<EncodedText> text = Encode(password);
    ASSERT_TRUE(text.ok());
    const std::string line(text->view());
    ASSERT_TRUE(IsSealed(line)) << line;
    const std::string salts = line.substr(0, 3) + line.substr(line.size() - 3);
    const auto [known, added] = textOfSalts.emplace(salts, line);
    EXPECT_EQ(known->second, line) << "two texts of the same password and salts";
    const Result<Password> decoded = Decode(line);
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded->view(), password);
  }
  EXPECT_GT(textOfSalts.size(), 950u);
}

TEST(Api, SeededOutputRepeatsAndDiffersBetweenSeeds) {
  const std::string password = "correct horse battery staple";
  std::set<std::string> texts;
  for (std::uint64_t seed : {0ull, 1ull, 2ull, 0xFFFFFFFFull, 1ull << 32, ~0ull}) {
    const std::string text = Seeded(password, seed);
    EXPECT_EQ(Seeded(password, seed), text) << "seed " << seed;
    // The public encoder is the format-level one under the same seed, sealed; the drawn text of
    // that seed has the same values, and differs in mask digits alone.
    EXPECT_EQ(SealedText(password, seed), text) << "seed " << seed;
    const std::string drawn = EncodeText(password, seed);
    ASSERT_EQ(drawn.size(), text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
      const bool maskDigit = at % 3 == 0 && text[at] > '2';
      EXPECT_EQ(maskDigit ? drawn[at] > '2' : drawn[at] == text[at], true)
          << "seed " << seed << " digit " << at;
    }
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 6u) << "two seeds gave the same text";
}

TEST(Api, IsEncoderFormAcceptsEveryEncoderLine) {
  for (std::size_t length = 0; length <= kMaxPasswordLength; ++length) {
    const std::string password = BytesOf(length, static_cast<unsigned>(length));
    for (std::uint64_t seed : {length, ~length}) {
      const std::string text = Seeded(password, seed);
      for (const char* ending : {"", "\n", "\r\n"}) {
        ASSERT_TRUE(IsEncoderForm(text + ending)) << text << Visible(ending);
      }
    }
    const Result<EncodedText> unseeded = Encode(password);
    ASSERT_TRUE(unseeded.ok());
    ASSERT_TRUE(IsEncoderForm(unseeded->view())) << unseeded->view();
  }
}

// The triple of value v as the encoder writes it, with mask digit m for a value below 100.
std::string TripleOf(int v, char m = '3') {
  std::string t = TriplesOf({v});
  if (v < 100) t[0] = m;
  return t;
}

TEST(Api, IsEncoderFormRejectsEachDeviation) {
  // Salts 5 and 200, the length 2 XOR 200, two body bytes.
  const std::string head = TripleOf(5, '7') + TripleOf(2 ^ 200);
  const std::string base = head + TripleOf(17, '9') + TripleOf(250) + TripleOf(200);
  ASSERT_TRUE(IsEncoderForm(base));
  ASSERT_TRUE(Decode(base).ok());
  const auto replaced = [&base](std::size_t at, std::string_view with) {
    std::string text = base;
    text.replace(at, with.size(), with);
    return text;
  };
  struct Deviation {
    const char* what;
    std::string line;
  };
  const Deviation deviations[] = {
      {"a hundreds digit 0", replaced(6, "0")},
      {"the decoded form, every mask digit 0", "005" + base.substr(3, 3) + "017250200"},
      {"a value above 255", replaced(9, "256")},
      {"a value above 255, the most three digits say", replaced(9, "299")},
      {"a blank for the mask digit", replaced(6, " ")},
      {"a sign", replaced(6, "+")},
      {"hexadecimal", replaced(6, "$11")},
      {"a letter", replaced(7, "A")},
      {"a letter above '2' standing for the hundreds digit", replaced(6, "A")},
      {"a zero byte", replaced(8, std::string(1, '\0'))},
      {"a tab", replaced(11, "\t")},
      {"the length one too many", replaced(3, TripleOf(3 ^ 200))},
      {"the length one too few", replaced(3, TripleOf(1 ^ 200))},
      {"a body triple missing", head + TripleOf(17) + TripleOf(200)},
      {"a body triple more", head + TripleOf(17) + TripleOf(250) + TripleOf(1) + TripleOf(200)},
      {"a digit missing", base.substr(0, base.size() - 1)},
      {"a digit more", base + "1"},
      {"two triples: the salts of a 255-byte password", EncodeText(BytesOf(255), 1)},
      {"two triples", base.substr(0, 6)},
      {"one triple", base.substr(0, 3)},
      {"nothing", ""},
      {"a blank before", " " + base},
      {"a blank after", base + " "},
      {"a carriage return alone", base + "\r"},
      {"two line ends", base + "\n\n"},
      {"774 digits that decode to 255 bytes",
       TriplesOf({5, 255 ^ 200}) + TriplesOf(std::vector<int>(255, 200)) + TripleOf(200)},
  };
  for (const Deviation& d : deviations) {
    EXPECT_FALSE(IsEncoderForm(d.line)) << d.what << ": " << Visible(d.line);
  }
}

static_assert(!std::is_default_constructible_v<Result<Password>>,
              "only the library's functions make a Result, so none claims success unasked");
static_assert(!std::is_convertible_v<Password, std::string>,
              "a copy that is never cleared must be asked for");
static_assert(std::is_constructible_v<std::string, const Password&>);

TEST(Api, PasswordComparesWithAStringView) {
  using namespace std::string_view_literals;
  struct Row {
    std::string_view password;
    std::string_view other;
    bool equal;
  };
  const Row rows[] = {
      {"hunter2", "hunter2", true},
      {"hunter2", "hunter", false},
      {"hunter", "hunter2", false},
      {"hunter2", "Hunter2", false},
      {"", "", true},
      {"", "\0"sv, false},
      {"a\0b"sv, "a\0b"sv, true},
      {"a\0b"sv, "a"sv, false},
      {"a\0b"sv, "a\0c"sv, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Visible(row.password) + " and " + Visible(row.other));
    const Result<Password> decoded = Decode(Seeded(row.password, 5));
    ASSERT_TRUE(decoded.ok());
    const Password& password = *decoded;
    EXPECT_EQ(password == row.other, row.equal);
    EXPECT_EQ(row.other == password, row.equal);
    EXPECT_EQ(password != row.other, !row.equal);
    EXPECT_EQ(row.other != password, !row.equal);
  }
  // A string literal and a std::string compare as views of their bytes.
  const Result<Password> decoded = Decode(Seeded("hunter2", 5));
  EXPECT_TRUE(*decoded == "hunter2");
  EXPECT_TRUE(std::string("hunter2") == *decoded);
  EXPECT_TRUE(*decoded != "hunter");
}

TEST(Api, PasswordConvertsExplicitlyToAString) {
  for (const std::string& bytes : {std::string(), std::string("a\0b", 3), BytesOf(255)}) {
    std::vector<int> values = {0, static_cast<int>(bytes.size())};
    // Salts 0, so that the body is the scrambled password itself.
    ShortText scrambled = pwscramble_test::TextOf(bytes);
    pwscramble_oracle::ScrambleForward(scrambled);
    for (std::size_t i = 1; i <= bytes.size(); ++i)
      values.push_back(scrambled.bytes[i]);
    values.push_back(0);
    const Result<Password> decoded = Decode(TriplesOf(values));
    ASSERT_TRUE(decoded.ok()) << bytes.size();
    const std::string copy(*decoded);
    EXPECT_EQ(copy, bytes);
    EXPECT_EQ(static_cast<std::string>(*decoded).size(), bytes.size());
  }
}

// Storage for one T, in which a test builds a value, destroys it and then looks at the bytes
// that were its object.
template <typename T>
struct Storage {
  alignas(T) unsigned char bytes[sizeof(T)];
};

bool Contains(const unsigned char* bytes, std::size_t size, std::string_view part) {
  return std::string_view(reinterpret_cast<const char*>(bytes), size).find(part) !=
         std::string_view::npos;
}

TEST(Api, ResultsClearTheirBytesWhenDestroyed) {
  const std::string password = "a password to be forgotten";
  const Result<EncodedText> encoded = EncodeSeeded(password, 99);
  ASSERT_TRUE(encoded.ok());
  const std::string digits(encoded->view());

  Storage<EncodedText> textStorage;
  std::memset(textStorage.bytes, 0x5A, sizeof textStorage.bytes);
  EncodedText* text = new (textStorage.bytes) EncodedText(*encoded);
  ASSERT_TRUE(Contains(textStorage.bytes, sizeof textStorage.bytes, digits));
  const auto digitsAt = static_cast<std::size_t>(
      reinterpret_cast<const unsigned char*>(text->c_str()) - textStorage.bytes);
  text->~EncodedText();
  EXPECT_FALSE(Contains(textStorage.bytes, sizeof textStorage.bytes, digits.substr(0, 9)));
  // The digits are cleared; the capacity after them was never written, so it is not touched.
  for (std::size_t i = 0; i < digits.size(); ++i)
    ASSERT_EQ(textStorage.bytes[digitsAt + i], 0) << "digit byte " << i << " kept";

  const Result<Password> decoded = Decode(digits);
  ASSERT_TRUE(decoded.ok());
  Storage<Password> passwordStorage;
  std::memset(passwordStorage.bytes, 0x5A, sizeof passwordStorage.bytes);
  Password* copy = new (passwordStorage.bytes) Password(*decoded);
  ASSERT_TRUE(Contains(passwordStorage.bytes, sizeof passwordStorage.bytes, password));
  const auto bytesAt = static_cast<std::size_t>(
      reinterpret_cast<const unsigned char*>(copy->data()) - passwordStorage.bytes);
  copy->~Password();
  EXPECT_FALSE(Contains(passwordStorage.bytes, sizeof passwordStorage.bytes, "password"));
  for (std::size_t i = 0; i < password.size(); ++i)
    ASSERT_EQ(passwordStorage.bytes[bytesAt + i], 0) << "password byte " << i << " kept";

  // A Result as a function returns it, and an assignment of a shorter password over a longer.
  Storage<Result<Password>> resultStorage;
  std::memset(resultStorage.bytes, 0x5A, sizeof resultStorage.bytes);
  auto* result = new (resultStorage.bytes) Result<Password>(Decode(digits));
  ASSERT_TRUE(Contains(resultStorage.bytes, sizeof resultStorage.bytes, password));
  result->~Result<Password>();
  EXPECT_FALSE(Contains(resultStorage.bytes, sizeof resultStorage.bytes, "password"));

  std::memset(passwordStorage.bytes, 0x5A, sizeof passwordStorage.bytes);
  copy = new (passwordStorage.bytes) Password(*decoded);
  *copy = *Decode(Seeded("short", 1));
  EXPECT_EQ(*copy, "short");
  EXPECT_FALSE(Contains(passwordStorage.bytes, sizeof passwordStorage.bytes, "forgotten"))
      << "the assignment kept the longer password's tail";
  copy->~Password();

  std::memset(textStorage.bytes, 0x5A, sizeof textStorage.bytes);
  text = new (textStorage.bytes) EncodedText(*encoded);
  *text = *EncodeSeeded("short", 1);
  EXPECT_FALSE(Contains(textStorage.bytes, sizeof textStorage.bytes, digits.substr(30, 9)))
      << "the assignment kept the longer text's tail";
  text->~EncodedText();
}

TEST(Api, VersionIsTheBuildsVersion) {
  EXPECT_EQ(Version(), PWSCRAMBLE_VERSION_STRING);
  EXPECT_EQ(Version(), std::string_view(pwscramble_version()));
  EXPECT_EQ(Version(), std::to_string(PWSCRAMBLE_VERSION_MAJOR) + "." +
                           std::to_string(PWSCRAMBLE_VERSION_MINOR) + "." +
                           std::to_string(PWSCRAMBLE_VERSION_PATCH));
}

}  // namespace
}  // namespace pwscramble
