/* SPDX-License-Identifier: MIT */
/* The C interface as a C program sees it: this file includes nothing of the library but
 * pwscramble.h (and the tests' deny_getrandom.h) and is compiled as C99. Every buffer handed to the
 * library is filled by the test first and has canary bytes behind it, so that a write outside what
 * a call may touch is caught; the checks compare only bytes that the library wrote or that the test
 * set. */
#define _DEFAULT_SOURCE /* fork, waitpid, prctl and syscall numbers under -std=c99 */

#include <pwscramble/pwscramble.h>

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "deny_getrandom.h"
#ifdef PWSCRAMBLE_TEST_FORCING
#include "forced_implementation.h"
#endif

#ifdef PWSCRAMBLE_TEST_CAN_DENY_GETRANDOM
#include <sys/wait.h>
#include <unistd.h>
#endif

static int failures = 0;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

enum { kGuard = 16, kCanary = 0xA5 };

/* A buffer of size bytes with kGuard canary bytes on each side; the call under test gets
 * bytes + kGuard. */
typedef struct {
  unsigned char bytes[kGuard + PWSCRAMBLE_TEXT_MAX + 8 + kGuard];
  size_t size;
} Guarded;

static char* Arm(Guarded* g, size_t size) {
  memset(g->bytes, kCanary, sizeof g->bytes);
  g->size = size;
  return (char*)(g->bytes + kGuard);
}

/* True when no byte from offset from (within the buffer) to the end of the guard after the
 * buffer has changed, nor any byte of the guard before it. */
static int UntouchedFrom(const Guarded* g, size_t from) {
  size_t i;
  for (i = 0; i < kGuard; ++i)
    if (g->bytes[i] != kCanary) return 0;
  for (i = kGuard + from; i < kGuard + g->size + kGuard; ++i)
    if (g->bytes[i] != kCanary) return 0;
  return 1;
}

static int AllDigits(const char* text, size_t count) {
  size_t i;
  for (i = 0; i < count; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return 1;
}

/* Password bytes for a length, one of three patterns: every byte value in turn (zero and 255
 * among them), a run of zero bytes, a run of 255. */
static void FillPassword(unsigned char* password, size_t length, int pattern) {
  size_t i;
  for (i = 0; i < length; ++i)
    password[i] = (unsigned char)(pattern == 0 ? i * 37u + 11u : pattern == 1 ? 0u : 255u);
}

/* Decodes text followed by the line end into an exact-size block of the password's length and
 * checks the password came back and nothing was written behind it. */
static void CheckDecodesWith(const char* text, size_t digits, const char* lineEnd,
                             const unsigned char* password, size_t length) {
  Guarded line, decoded;
  char* in = Arm(&line, digits + strlen(lineEnd));
  unsigned char* back = (unsigned char*)Arm(&decoded, length);
  int got;
  memcpy(in, text, digits);
  memcpy(in + digits, lineEnd, strlen(lineEnd));
  got = pwscramble_decode(in, digits + strlen(lineEnd), back, length);
  CHECK(got == (int)length);
  CHECK(got >= 0 && memcmp(back, password, length) == 0);
  CHECK(UntouchedFrom(&decoded, length));
  CHECK(memcmp(in, text, digits) == 0 && memcmp(in + digits, lineEnd, strlen(lineEnd)) == 0);
}

static void TestRoundTripEveryLength(void) {
  static const uint64_t seeds[] = {0u, 1u, 20240601u, UINT64_MAX};
  unsigned char password[PWSCRAMBLE_PASSWORD_MAX];
  size_t length, s;
  int pattern;
  for (length = 0; length <= PWSCRAMBLE_PASSWORD_MAX; ++length) {
    for (pattern = 0; pattern < 3; ++pattern) {
      for (s = 0; s < sizeof seeds / sizeof seeds[0]; ++s) {
        Guarded text, decoded;
        const size_t size = PWSCRAMBLE_ENCODED_SIZE(length);
        char* out = Arm(&text, size);
        unsigned char* back;
        int written;
        FillPassword(password, length, pattern);

        /* A buffer of exactly the size needed, every byte of it written. */
        written = pwscramble_encode_seeded(password, length, seeds[s], out, size);
        CHECK(written == (int)(3 * (length + 3)));
        if (written != (int)(3 * (length + 3))) continue;
        CHECK(out[written] == '\0');
        CHECK(AllDigits(out, (size_t)written));
        CHECK(UntouchedFrom(&text, size));

        CheckDecodesWith(out, (size_t)written, "", password, length);
        CheckDecodesWith(out, (size_t)written, "\n", password, length);
        CheckDecodesWith(out, (size_t)written, "\r\n", password, length);

        /* One byte short of the password: refused, and nothing written. */
        if (length > 0) {
          back = (unsigned char*)Arm(&decoded, length - 1);
          CHECK(pwscramble_decode(out, (size_t)written, back, length - 1) ==
                PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL);
          CHECK(UntouchedFrom(&decoded, 0));
        }
      }
    }

    /* The encoder salted from the system: the same size, and it decodes back. */
    {
      Guarded text;
      const size_t size = PWSCRAMBLE_ENCODED_SIZE(length);
      char* out = Arm(&text, size);
      int written;
      FillPassword(password, length, 0);
      written = pwscramble_encode(password, length, out, size);
      CHECK(written == (int)(3 * (length + 3)));
      if (written != (int)(3 * (length + 3))) continue;
      CHECK(out[written] == '\0' && AllDigits(out, (size_t)written));
      CHECK(UntouchedFrom(&text, size));
      CheckDecodesWith(out, (size_t)written, "", password, length);
    }
  }
}

static void TestEncodeIsReproducibleAndSalted(void) {
  char a[PWSCRAMBLE_ENCODED_MAX], b[PWSCRAMBLE_ENCODED_MAX], c[PWSCRAMBLE_ENCODED_MAX];
  char d[PWSCRAMBLE_ENCODED_MAX];
  CHECK(pwscramble_encode_seeded("secret", 6, 77u, a, sizeof a) == 27);
  CHECK(pwscramble_encode_seeded("secret", 6, 77u, b, sizeof b) == 27);
  CHECK(pwscramble_encode_seeded("secret", 6, 78u, c, sizeof c) == 27);
  /* The seed's high half counts too: it is no 32-bit count in a wider type. */
  CHECK(pwscramble_encode_seeded("secret", 6, 77u | (UINT64_C(1) << 40), d, sizeof d) == 27);
  CHECK(strcmp(a, b) == 0);
  CHECK(strcmp(a, c) != 0);
  CHECK(strcmp(a, d) != 0);
  /* Two unseeded calls do not repeat: 32 bytes give some 50 random bits a text. */
  {
    static const char password[] = "0123456789abcdef0123456789abcdef";
    CHECK(pwscramble_encode(password, 32, a, sizeof a) == 105);
    CHECK(pwscramble_encode(password, 32, b, sizeof b) == 105);
    CHECK(strcmp(a, b) != 0);
  }
}

/* Every refused call returns its error and leaves the whole buffer as it was. */
static void TestEncodeErrors(void) {
  static const char password[256] = "x";
  struct {
    const char* name;
    const void* password;
    size_t length;
    int nullOut;
    size_t outSize;
    int expected;
  } cases[] = {
      {"null out", password, 3, 1, PWSCRAMBLE_ENCODED_MAX, PWSCRAMBLE_ERROR_NULL},
      {"null password", NULL, 1, 0, PWSCRAMBLE_ENCODED_MAX, PWSCRAMBLE_ERROR_NULL},
      {"length 255", password, 255, 0, PWSCRAMBLE_ENCODED_MAX, PWSCRAMBLE_ERROR_TOO_LONG},
      {"length huge", password, (size_t)-1, 0, PWSCRAMBLE_ENCODED_MAX, PWSCRAMBLE_ERROR_TOO_LONG},
      {"one byte short", password, 3, 0, PWSCRAMBLE_ENCODED_SIZE(3) - 1,
       PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
      {"no room for the zero", password, 254, 0, 771, PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
      {"empty password, one byte short", password, 0, 0, 9, PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
      {"empty buffer", password, 0, 0, 0, PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Guarded text;
    char* out = Arm(&text, cases[i].outSize);
    char* target = cases[i].nullOut ? NULL : out;
    int got =
        pwscramble_encode_seeded(cases[i].password, cases[i].length, 5u, target, cases[i].outSize);
    if (got != cases[i].expected) fprintf(stderr, "case %s: got %d\n", cases[i].name, got);
    CHECK(got == cases[i].expected);
    CHECK(UntouchedFrom(&text, 0));
    got = pwscramble_encode(cases[i].password, cases[i].length, target, cases[i].outSize);
    if (got != cases[i].expected)
      fprintf(stderr, "case %s, unseeded: got %d\n", cases[i].name, got);
    CHECK(got == cases[i].expected);
    CHECK(UntouchedFrom(&text, 0));
  }

  /* The empty password needs no bytes, so a null pointer is fine for it. */
  {
    char out[PWSCRAMBLE_ENCODED_MAX];
    unsigned char back[1];
    CHECK(pwscramble_encode_seeded(NULL, 0, 5u, out, sizeof out) == 9);
    CHECK(pwscramble_decode(out, 9, back, 0) == 0);
    CHECK(pwscramble_encode(NULL, 0, out, sizeof out) == 9);
    CHECK(pwscramble_decode(out, 9, back, 0) == 0);
  }
}

#ifdef PWSCRAMBLE_TEST_CAN_DENY_GETRANDOM
enum { kChildPassed = 0, kChildFailed = 1, kChildSkipped = 77 };

/* In a child process whose getrandom always fails: pwscramble_encode reports it and writes
 * nothing, and the seeded encoder, which needs no random source, still works. */
static void TestEncodeWithoutRandomSource(void) {
  int status = 0;
  const pid_t child = fork();
  CHECK(child >= 0);
  if (child < 0) return;
  if (child == 0) {
    Guarded text;
    char* out = Arm(&text, PWSCRAMBLE_ENCODED_MAX);
    int ok = 1;
    if (!DenyGetrandom()) _exit(kChildSkipped);
    ok &= pwscramble_encode("hunter2", 7, out, PWSCRAMBLE_ENCODED_MAX) == PWSCRAMBLE_ERROR_RANDOM;
    ok &= UntouchedFrom(&text, 0);
    ok &= pwscramble_encode_seeded("hunter2", 7, 1u, out, PWSCRAMBLE_ENCODED_MAX) == 30;
    _exit(ok ? kChildPassed : kChildFailed);
  }
  CHECK(waitpid(child, &status, 0) == child);
  CHECK(WIFEXITED(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) == kChildSkipped) {
    fprintf(stderr, "skipped: this system does not let a process filter getrandom\n");
    return;
  }
  CHECK(WIFEXITED(status) && WEXITSTATUS(status) == kChildPassed);
}
#else
static void TestEncodeWithoutRandomSource(void) {
  fprintf(stderr, "skipped: no seccomp filter on this system to take getrandom away\n");
}
#endif

/* A text written once by the encoder of an earlier version, in read-only memory: a write into
 * it would fault. */
static const char kStored[] = "306169301147207106537114877972198780567162";

static void TestDecodeReadOnlyText(void) {
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  CHECK(pwscramble_decode(kStored, sizeof kStored - 1, back, sizeof back) == 11);
  CHECK(memcmp(back, "Tr0ub4dor&3", 11) == 0);
  /* A second decoding of the same read-only text gives the same password. */
  CHECK(pwscramble_decode(kStored, sizeof kStored - 1, back, sizeof back) == 11);
  CHECK(memcmp(back, "Tr0ub4dor&3", 11) == 0);
}

static void TestDecodeLeavesTextUnchanged(void) {
  char text[PWSCRAMBLE_ENCODED_MAX], copy[PWSCRAMBLE_ENCODED_MAX];
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  int n;
  memset(text, 'u', sizeof text);
  n = pwscramble_encode_seeded("abcdefgh", 8, 9u, text, sizeof text);
  CHECK(n == 33);
  memcpy(copy, text, sizeof text);
  CHECK(pwscramble_decode(text, (size_t)n, back, sizeof back) == 8);
  CHECK(memcmp(copy, text, sizeof text) == 0);
  /* A damaged text is not changed either, though the decoder writes a zero behind a bad
   * triple in its own copy. */
  text[10] = 'x';
  memcpy(copy, text, sizeof text);
  CHECK(pwscramble_decode(text, (size_t)n, back, sizeof back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
  CHECK(memcmp(copy, text, sizeof text) == 0);
}

static void CheckNotEncoded(const char* text, size_t length, const char* what) {
  Guarded decoded;
  unsigned char* out = (unsigned char*)Arm(&decoded, PWSCRAMBLE_DECODED_MAX);
  const int got = pwscramble_decode(text, length, out, PWSCRAMBLE_DECODED_MAX);
  if (got != PWSCRAMBLE_ERROR_NOT_ENCODED) fprintf(stderr, "%s: got %d\n", what, got);
  CHECK(got == PWSCRAMBLE_ERROR_NOT_ENCODED);
  CHECK(UntouchedFrom(&decoded, 0));
}

static void TestDecodeErrors(void) {
  static const struct {
    const char* text;
    const char* what;
  } bad[] = {
      {"", "empty"},
      {"12", "not whole triples"},
      {"3061693011", "not whole triples"},
      {"306", "one triple: no length"},
      {"306169", "two triples: no length"},
      {"3061 2301147", "a triple that does not read"},
      {"306169301147\t07", "a tab in the last triple"},
      {"306169301", "length byte 1 XOR 169 = 168 with no byte after it"},
  };
  /* The stored text, which decodes, with bytes around it that make it a text that does not. */
  static const struct {
    const char* before;
    const char* after;
    size_t afterLength;
    const char* what;
  } added[] = {
      {"", "\r", 1, "a carriage return alone"},
      {"", "\n\n", 2, "two line ends"},
      {"", "\r\n\r\n", 4, "two line ends"},
      {"", "\n\r\n", 3, "two line ends"},
      {"", "\r\r\n", 3, "a carriage return before the line end"},
      {"", " ", 1, "a blank after the digits"},
      {"", "\0", 1, "a zero byte after the digits"},
      {"",
       "\0"
       "123",
       4, "a zero byte and a triple after the digits"},
      {"\n", "", 0, "a line end before the digits"},
  };
  size_t i;
  for (i = 0; i < sizeof bad / sizeof bad[0]; ++i)
    CheckNotEncoded(bad[i].text, strlen(bad[i].text), bad[i].what);
  for (i = 0; i < sizeof added / sizeof added[0]; ++i) {
    char line[sizeof kStored + 8];
    const size_t before = strlen(added[i].before);
    memcpy(line, added[i].before, before);
    memcpy(line + before, kStored, sizeof kStored - 1);
    memcpy(line + before + sizeof kStored - 1, added[i].after, added[i].afterLength);
    CheckNotEncoded(line, before + sizeof kStored - 1 + added[i].afterLength, added[i].what);
  }
  /* A zero byte in place of a digit. */
  {
    char line[sizeof kStored];
    memcpy(line, kStored, sizeof kStored);
    line[20] = '\0';
    CheckNotEncoded(line, sizeof kStored - 1, "a zero byte among the digits");
  }

  {
    Guarded decoded;
    unsigned char* out = (unsigned char*)Arm(&decoded, PWSCRAMBLE_DECODED_MAX);
    CHECK(pwscramble_decode(NULL, 12, out, PWSCRAMBLE_DECODED_MAX) == PWSCRAMBLE_ERROR_NULL);
    CHECK(pwscramble_decode(NULL, 0, out, PWSCRAMBLE_DECODED_MAX) == PWSCRAMBLE_ERROR_NULL);
    CHECK(UntouchedFrom(&decoded, 0));
    CHECK(pwscramble_decode(kStored, sizeof kStored - 1, NULL, 255) == PWSCRAMBLE_ERROR_NULL);
    /* No room at all for a password of 11 bytes. */
    CHECK(pwscramble_decode(kStored, sizeof kStored - 1, out, 0) ==
          PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL);
    CHECK(UntouchedFrom(&decoded, 0));
  }
}

/* 774 digits is the longest text that decodes, 776 bytes with a line end; a longer one is
 * refused. The texts sit in heap blocks of their exact size, so that a memory checker sees a
 * read past them; none is terminated, as the length says where each ends. */
static void TestDecodeLengthLimit(void) {
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  char* longest = malloc(PWSCRAMBLE_TEXT_MAX + 2);
  char* tooLong = malloc(PWSCRAMBLE_TEXT_MAX + 3);
  size_t i;
  CHECK(longest != NULL && tooLong != NULL);
  if (longest == NULL || tooLong == NULL) return;

  /* Triples of 100 give a length byte of 0. */
  for (i = 0; i < PWSCRAMBLE_TEXT_MAX; i += 3)
    memcpy(longest + i, "100", 3);
  memcpy(longest + PWSCRAMBLE_TEXT_MAX, "\r\n", 2);
  CHECK(pwscramble_decode(longest, PWSCRAMBLE_TEXT_MAX, back, sizeof back) == 0);
  CHECK(pwscramble_decode(longest, PWSCRAMBLE_TEXT_MAX + 2, back, sizeof back) == 0);
  CHECK(pwscramble_decode(longest, PWSCRAMBLE_TEXT_MAX + 1, back, sizeof back) ==
        PWSCRAMBLE_ERROR_NOT_ENCODED);
  longest[PWSCRAMBLE_TEXT_MAX] = '\n';
  CHECK(pwscramble_decode(longest, PWSCRAMBLE_TEXT_MAX + 1, back, sizeof back) == 0);
  /* However long the text is said to be, no more than 776 bytes of it are read. */
  CHECK(pwscramble_decode(longest, 100000, back, sizeof back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
  CHECK(pwscramble_decode(longest, (size_t)-1, back, sizeof back) == PWSCRAMBLE_ERROR_NOT_ENCODED);

  /* One triple more than the longest. */
  for (i = 0; i < PWSCRAMBLE_TEXT_MAX + 3; i += 3)
    memcpy(tooLong + i, "100", 3);
  CHECK(pwscramble_decode(tooLong, PWSCRAMBLE_TEXT_MAX + 3, back, sizeof back) ==
        PWSCRAMBLE_ERROR_NOT_ENCODED);

  free(longest);
  free(tooLong);
}

/* pwscramble_decode reads only the bytes it is given: what follows them is no part of the text. */
static void TestDecodeGivenLength(void) {
  char text[PWSCRAMBLE_ENCODED_MAX + 8];
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  const int n = pwscramble_encode_seeded("abc", 3, 3u, text, PWSCRAMBLE_ENCODED_MAX);
  CHECK(n == 18);
  /* More digits after the text, as the next line of a file might hold. */
  memcpy(text + n, "123456", 6);
  CHECK(pwscramble_decode(text, (size_t)n, back, sizeof back) == 3);
  CHECK(memcmp(back, "abc", 3) == 0);
  CHECK(pwscramble_decode(text, (size_t)n + 6, back, sizeof back) != 3);
  /* Cut short by one triple, the text no longer holds its password. */
  CHECK(pwscramble_decode(text, (size_t)n - 3, back, sizeof back) != 3);
  CHECK(pwscramble_decode(text, 0, back, sizeof back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
}

/* The status table: each status keeps the value that 1.x gave its error code, and has its own
 * message; a count is a success, and any other negative value is no status of the library. */
static void TestStatusTable(void) {
  static const struct {
    pwscramble_status status;
    int value;
    const char* message;
  } table[] = {
      {PWSCRAMBLE_OK, 0, "success"},
      {PWSCRAMBLE_ERROR_NULL, -1, "null pointer argument"},
      {PWSCRAMBLE_ERROR_TOO_LONG, -2, "password longer than 254 bytes"},
      {PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL, -3, "output buffer too small"},
      {PWSCRAMBLE_ERROR_NOT_ENCODED, -4, "not an encoded password"},
      {PWSCRAMBLE_ERROR_RANDOM, -5, "no random bytes from the system"},
  };
  static const struct {
    int value;
    const char* message;
  } others[] = {
      {1, "success"},         {771, "success"},         {INT_MAX, "success"},
      {-14, "unknown error"}, {-1000, "unknown error"}, {INT_MIN, "unknown error"},
  };
  size_t i;
  for (i = 0; i < sizeof table / sizeof table[0]; ++i) {
    if (strcmp(pwscramble_strerror(table[i].status), table[i].message) != 0)
      fprintf(stderr, "status %d: \"%s\"\n", table[i].value, pwscramble_strerror(table[i].status));
    CHECK((int)table[i].status == table[i].value);
    CHECK(strcmp(pwscramble_strerror(table[i].status), table[i].message) == 0);
  }
  for (i = 0; i < sizeof others / sizeof others[0]; ++i)
    CHECK(strcmp(pwscramble_strerror(others[i].value), others[i].message) == 0);
}

/* The encoder's exact form, with the line ends that pwscramble_decode accepts; the texts sit in
 * heap blocks of their exact size, so that a memory checker sees a read past them. */
static void TestIsEncoderForm(void) {
  static const struct {
    const char* after;
    size_t afterLength;
    int expected;
  } endings[] = {
      {"", 0, 1},     {"\n", 1, 1},     {"\r\n", 2, 1}, {"\r", 1, 0},
      {"\n\n", 2, 0}, {"\r\r\n", 3, 0}, {" ", 1, 0},    {"\0", 1, 0},
  };
  char text[PWSCRAMBLE_ENCODED_MAX];
  const int digits = pwscramble_encode_seeded("Tr0ub4dor&3", 11, 4u, text, sizeof text);
  size_t i;
  CHECK(digits == 42);
  CHECK(pwscramble_is_encoder_form(kStored, sizeof kStored - 1) == 1);
  for (i = 0; i < sizeof endings / sizeof endings[0]; ++i) {
    const size_t length = (size_t)digits + endings[i].afterLength;
    char* line = malloc(length);
    CHECK(line != NULL);
    if (line == NULL) return;
    memcpy(line, text, (size_t)digits);
    memcpy(line + digits, endings[i].after, endings[i].afterLength);
    if (pwscramble_is_encoder_form(line, length) != endings[i].expected)
      fprintf(stderr, "ending %zu: not %d\n", i, endings[i].expected);
    CHECK(pwscramble_is_encoder_form(line, length) == endings[i].expected);
    free(line);
  }
  /* Mask digit 0 is how a decoded text reads, not how the encoder writes it. */
  CHECK(pwscramble_is_encoder_form("006169001147207106037114077072198080067162", 42) == 0);
  CHECK(pwscramble_is_encoder_form(NULL, 0) == 0);
  CHECK(pwscramble_is_encoder_form(NULL, 42) == 0);
  CHECK(pwscramble_is_encoder_form("", 0) == 0);

  /* The longest encoder text and "\r\n" is the most that is read, whatever the length says. */
  {
    static char password[PWSCRAMBLE_PASSWORD_MAX];
    char* line = malloc(PWSCRAMBLE_ENCODED_MAX + 1);
    CHECK(line != NULL);
    if (line == NULL) return;
    CHECK(pwscramble_encode_seeded(password, sizeof password, 2u, line, PWSCRAMBLE_ENCODED_MAX) ==
          PWSCRAMBLE_ENCODED_MAX - 1);
    memcpy(line + PWSCRAMBLE_ENCODED_MAX - 1, "\r\n", 2);
    CHECK(pwscramble_is_encoder_form(line, PWSCRAMBLE_ENCODED_MAX + 1) == 1);
    CHECK(pwscramble_is_encoder_form(line, PWSCRAMBLE_ENCODED_MAX) == 0);
    CHECK(pwscramble_is_encoder_form(line, 100000) == 0);
    CHECK(pwscramble_is_encoder_form(line, (size_t)-1) == 0);
    free(line);
  }
}

/* Every line of the library's encoders is sealed, with the line ends that pwscramble_decode
 * accepts; a line with drawn mask digits, or with one mask digit changed, is not. */
static void TestIsSealed(void) {
  static char password[PWSCRAMBLE_PASSWORD_MAX];
  char line[PWSCRAMBLE_ENCODED_MAX + 1];
  size_t length;
  int digits;
  size_t at;
  int digit;
  for (length = 0; length <= PWSCRAMBLE_PASSWORD_MAX; ++length) {
    password[length % sizeof password] = (char)(length * 7);
    digits = pwscramble_encode_seeded(password, length, length, line, sizeof line);
    CHECK(digits == (int)(3 * (length + 3)));
    if (pwscramble_is_sealed(line, (size_t)digits) != 1)
      fprintf(stderr, "length %zu: not sealed\n", length);
    CHECK(pwscramble_is_sealed(line, (size_t)digits) == 1);
    memcpy(line + digits, "\r\n", 2);
    CHECK(pwscramble_is_sealed(line, (size_t)digits + 2) == 1);
    CHECK(pwscramble_is_sealed(line, (size_t)digits + 1) == 0);
  }
  digits = pwscramble_encode("Tr0ub4dor&3", 11, line, sizeof line);
  CHECK(digits == 42);
  CHECK(pwscramble_is_sealed(line, 42) == 1);
  /* Seed 4 gives this password five mask digits. */
  digits = pwscramble_encode_seeded("Tr0ub4dor&3", 11, 4u, line, sizeof line);
  CHECK(digits == 42);
  CHECK(pwscramble_is_sealed(line, 42) == 1);
  for (at = 0; at < 42; at += 3) {
    const char kept = line[at];
    if (kept <= '2') continue;
    for (digit = '3'; digit <= '9'; ++digit) {
      if (digit == kept) continue;
      line[at] = (char)digit;
      CHECK(pwscramble_is_sealed(line, 42) == 0);
    }
    line[at] = kept;
  }
  CHECK(pwscramble_is_sealed(kStored, sizeof kStored - 1) == 0);
  CHECK(pwscramble_is_sealed(NULL, 0) == 0);
  CHECK(pwscramble_is_sealed(NULL, 42) == 0);
  CHECK(pwscramble_is_sealed("", 0) == 0);
  CHECK(pwscramble_is_sealed(line, 100000) == 0);
}

/* pwscramble_wipe clears exactly the bytes it is given, and takes no pointer for no bytes. */
static void TestWipe(void) {
  Guarded g;
  unsigned char* bytes = (unsigned char*)Arm(&g, 40);
  size_t i;
  memset(bytes, 'p', 40);
  pwscramble_wipe(bytes + 1, 38);
  CHECK(bytes[0] == 'p' && bytes[39] == 'p');
  for (i = 1; i < 39; ++i)
    CHECK(bytes[i] == 0);
  CHECK(UntouchedFrom(&g, 40));
  pwscramble_wipe(NULL, 0);
  pwscramble_wipe(bytes, 0);
  CHECK(bytes[0] == 'p');
}

/* The version macros work in the preprocessor and agree with the library that runs. */
#if !defined(PWSCRAMBLE_VERSION_MAJOR) || PWSCRAMBLE_VERSION_MAJOR < 0 || \
    PWSCRAMBLE_VERSION_MINOR < 0 || PWSCRAMBLE_VERSION_PATCH < 0
#error "the version macros are not integer constants"
#endif

static void TestVersion(void) {
  char expected[64];
  snprintf(expected, sizeof expected, "%d.%d.%d", PWSCRAMBLE_VERSION_MAJOR,
           PWSCRAMBLE_VERSION_MINOR, PWSCRAMBLE_VERSION_PATCH);
  CHECK(strcmp(PWSCRAMBLE_VERSION_STRING, expected) == 0);
  CHECK(pwscramble_version() != NULL);
  CHECK(strcmp(pwscramble_version(), expected) == 0);
}

int main(void) {
#ifdef PWSCRAMBLE_TEST_FORCING
  if (pwscramble_test_force_implementation() == PWSCRAMBLE_TEST_SKIPPED)
    return PWSCRAMBLE_TEST_SKIPPED;
#endif
  TestRoundTripEveryLength();
  TestEncodeIsReproducibleAndSalted();
  TestEncodeErrors();
  TestEncodeWithoutRandomSource();
  TestDecodeReadOnlyText();
  TestDecodeLeavesTextUnchanged();
  TestDecodeErrors();
  TestDecodeLengthLimit();
  TestDecodeGivenLength();
  TestStatusTable();
  TestIsEncoderForm();
  TestIsSealed();
  TestWipe();
  TestVersion();
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  puts("all checks passed");
  return 0;
}
