/* The C interface as a C program sees it: this file includes nothing of the project but
 * pwscramble.h and is compiled as C99. Every buffer handed to the library sits between canary
 * bytes, so that a write outside what a call may touch is caught. */
#include <pwscramble/pwscramble.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
 * buffer has changed. */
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

static void TestRoundTripEveryLength(void) {
  static const uint32_t counts[] = {0u, 1u, 20240601u, 0xFFFFFFFFu};
  unsigned char password[PWSCRAMBLE_PASSWORD_MAX];
  size_t length;
  int pattern;
  size_t c;
  for (length = 0; length <= PWSCRAMBLE_PASSWORD_MAX; ++length) {
    for (pattern = 0; pattern < 3; ++pattern) {
      for (c = 0; c < sizeof counts / sizeof counts[0]; ++c) {
        Guarded text, decoded;
        const size_t size = PWSCRAMBLE_ENCODED_SIZE(length);
        char* out;
        unsigned char* back;
        int written, got;
        FillPassword(password, length, pattern);

        /* A buffer of exactly the size needed. */
        out = Arm(&text, size);
        written = pwscramble_encode_seeded(password, length, counts[c], out, size);
        CHECK(written == (int)(3 * (length + 3)));
        if (written < 0) continue;
        CHECK(out[written] == '\0');
        CHECK(AllDigits(out, (size_t)written));
        CHECK(UntouchedFrom(&text, size));

        back = (unsigned char*)Arm(&decoded, PWSCRAMBLE_DECODED_MAX);
        got = pwscramble_decode(out, back);
        CHECK(got == (int)length);
        CHECK(got >= 0 && memcmp(back, password, length) == 0);
        CHECK(UntouchedFrom(&decoded, length));

        got = pwscramble_decode_n(out, (size_t)written, back);
        CHECK(got == (int)length);
        CHECK(got >= 0 && memcmp(back, password, length) == 0);
      }
    }
  }
}

static void TestEncodeIsReproducibleAndSalted(void) {
  char a[PWSCRAMBLE_ENCODED_MAX], b[PWSCRAMBLE_ENCODED_MAX], c[PWSCRAMBLE_ENCODED_MAX];
  CHECK(pwscramble_encode_seeded("secret", 6, 77u, a, sizeof a) == 27);
  CHECK(pwscramble_encode_seeded("secret", 6, 77u, b, sizeof b) == 27);
  CHECK(pwscramble_encode_seeded("secret", 6, 78u, c, sizeof c) == 27);
  CHECK(strcmp(a, b) == 0);
  CHECK(strcmp(a, c) != 0);
}

static void TestEncodeFromSystemCounter(void) {
  char out[PWSCRAMBLE_ENCODED_MAX];
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  CHECK(pwscramble_encode("hunter2", 7, out, sizeof out) == 30);
  CHECK(pwscramble_decode(out, back) == 7 && memcmp(back, "hunter2", 7) == 0);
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
      {"empty buffer", password, 0, 0, 0, PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Guarded text;
    char* out = Arm(&text, cases[i].outSize);
    const int got = pwscramble_encode_seeded(cases[i].password, cases[i].length, 5u,
                                             cases[i].nullOut ? NULL : out, cases[i].outSize);
    if (got != cases[i].expected) fprintf(stderr, "case %s: got %d\n", cases[i].name, got);
    CHECK(got == cases[i].expected);
    CHECK(UntouchedFrom(&text, 0));
    CHECK(pwscramble_encode(cases[i].password, cases[i].length, cases[i].nullOut ? NULL : out,
                            cases[i].outSize) == cases[i].expected);
    CHECK(UntouchedFrom(&text, 0));
  }

  /* The empty password needs no bytes, so a null pointer is fine for it. */
  {
    char out[PWSCRAMBLE_ENCODED_MAX];
    unsigned char back[PWSCRAMBLE_DECODED_MAX];
    CHECK(pwscramble_encode_seeded(NULL, 0, 5u, out, sizeof out) == 9);
    CHECK(pwscramble_decode(out, back) == 0);
  }
}

/* A text written once by the encoder: decoding it from read-only memory also shows that the
 * decoder works on a copy. */
static const char kStored[] = "306169301147207106537114877972198780567162";

static void TestDecodeReadOnlyText(void) {
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  CHECK(pwscramble_decode(kStored, back) == 11);
  CHECK(memcmp(back, "Tr0ub4dor&3", 11) == 0);
  /* The mask digits read as 0, so a second decoding of the same text must not differ. */
  CHECK(pwscramble_decode(kStored, back) == 11);
}

static void TestDecodeLeavesTextUnchanged(void) {
  char text[PWSCRAMBLE_ENCODED_MAX], copy[PWSCRAMBLE_ENCODED_MAX];
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  const int n = pwscramble_encode_seeded("abcdefgh", 8, 9u, text, sizeof text);
  memcpy(copy, text, sizeof text);
  CHECK(pwscramble_decode(text, back) == 8);
  CHECK(pwscramble_decode_n(text, (size_t)n, back) == 8);
  CHECK(memcmp(copy, text, sizeof text) == 0);
  /* A damaged text is not changed either, though the decoder writes a zero behind a bad
   * triple in its own copy. */
  text[10] = 'x';
  memcpy(copy, text, sizeof text);
  CHECK(pwscramble_decode(text, back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
  CHECK(memcmp(copy, text, sizeof text) == 0);
}

static void TestDecodeErrors(void) {
  static const char* const bad[] = {
      "",                 /* empty */
      "12",               /* not whole triples */
      "3061693011",       /* not whole triples */
      "306",              /* one triple: no length */
      "306169",           /* two triples: no length */
      "3061 2301147",     /* a triple that does not read */
      "306169301147\t07", /* a tab in the last triple */
      "306169301",        /* length byte 1 XOR 169 = 168 with no byte after it */
  };
  size_t i;
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
    Guarded decoded;
    unsigned char* out = (unsigned char*)Arm(&decoded, PWSCRAMBLE_DECODED_MAX);
    const int got = pwscramble_decode(bad[i], out);
    if (got != PWSCRAMBLE_ERROR_NOT_ENCODED) fprintf(stderr, "text \"%s\": got %d\n", bad[i], got);
    CHECK(got == PWSCRAMBLE_ERROR_NOT_ENCODED);
    CHECK(pwscramble_decode_n(bad[i], strlen(bad[i]), out) == PWSCRAMBLE_ERROR_NOT_ENCODED);
    CHECK(UntouchedFrom(&decoded, 0));
  }

  CHECK(pwscramble_decode(NULL, back) == PWSCRAMBLE_ERROR_NULL);
  CHECK(pwscramble_decode(kStored, NULL) == PWSCRAMBLE_ERROR_NULL);
  CHECK(pwscramble_decode_n(NULL, 3, back) == PWSCRAMBLE_ERROR_NULL);
  CHECK(pwscramble_decode_n(kStored, sizeof kStored - 1, NULL) == PWSCRAMBLE_ERROR_NULL);
}

/* 774 digits is the longest text that decodes; a longer one is refused, and the decoder reads
 * no more of it than it needs to tell. The texts sit in heap blocks of their exact size, so
 * that a memory checker sees a read past them. */
static void TestDecodeLengthLimit(void) {
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  char* longest = malloc(PWSCRAMBLE_TEXT_MAX + 1);
  char* unterminated = malloc(PWSCRAMBLE_TEXT_MAX + 1);
  char* tiny = malloc(1);
  CHECK(longest != NULL && unterminated != NULL && tiny != NULL);
  if (longest == NULL || unterminated == NULL || tiny == NULL) return;

  /* Triples of 100 give a length byte of 0. */
  memset(longest, '0', PWSCRAMBLE_TEXT_MAX);
  {
    size_t i;
    for (i = 0; i < PWSCRAMBLE_TEXT_MAX; i += 3)
      longest[i] = '1';
  }
  longest[PWSCRAMBLE_TEXT_MAX] = '\0';
  CHECK(pwscramble_decode(longest, back) == 0);
  CHECK(pwscramble_decode_n(longest, PWSCRAMBLE_TEXT_MAX, back) == 0);

  /* A longer text, here not even terminated within its block: its first 775 bytes tell. */
  memcpy(unterminated, longest, PWSCRAMBLE_TEXT_MAX);
  unterminated[PWSCRAMBLE_TEXT_MAX] = '1';
  CHECK(pwscramble_decode(unterminated, back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
  CHECK(pwscramble_decode_n(longest, PWSCRAMBLE_TEXT_MAX + 3, back) ==
        PWSCRAMBLE_ERROR_NOT_ENCODED);

  /* Too long a length is refused before the text is read at all. */
  tiny[0] = '1';
  CHECK(pwscramble_decode_n(tiny, 100000, back) == PWSCRAMBLE_ERROR_NOT_ENCODED);

  free(longest);
  free(unterminated);
  free(tiny);
}

/* decode_n reads only the bytes it is given: what follows them is no part of the text. */
static void TestDecodeGivenLength(void) {
  char text[PWSCRAMBLE_ENCODED_MAX + 8];
  unsigned char back[PWSCRAMBLE_DECODED_MAX];
  const int n = pwscramble_encode_seeded("abc", 3, 3u, text, PWSCRAMBLE_ENCODED_MAX);
  CHECK(n == 18);
  /* A line end and more digits after the text, as in a file. */
  memcpy(text + n, "\r\n123456", 9);
  CHECK(pwscramble_decode_n(text, (size_t)n, back) == 3 && memcmp(back, "abc", 3) == 0);
  CHECK(pwscramble_decode(text, back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
  /* Cut short by one triple, the text no longer holds its password. */
  CHECK(pwscramble_decode_n(text, (size_t)n - 3, back) != 3);
  CHECK(pwscramble_decode_n(text, 0, back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
  /* A zero byte within the given length does not end the text early. */
  text[n] = '\0';
  CHECK(pwscramble_decode_n(text, (size_t)n + 3, back) == PWSCRAMBLE_ERROR_NOT_ENCODED);
}

static void TestErrorTexts(void) {
  static const int codes[] = {PWSCRAMBLE_ERROR_NULL, PWSCRAMBLE_ERROR_TOO_LONG,
                              PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL, PWSCRAMBLE_ERROR_NOT_ENCODED};
  size_t i, j;
  CHECK(strcmp(pwscramble_strerror(PWSCRAMBLE_ERROR_NOT_ENCODED), "not an encoded password") == 0);
  CHECK(strcmp(pwscramble_strerror(12), "success") == 0);
  CHECK(strcmp(pwscramble_strerror(-1000), "unknown error") == 0);
  for (i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
    CHECK(codes[i] < 0);
    CHECK(strcmp(pwscramble_strerror(codes[i]), "unknown error") != 0);
    for (j = 0; j < i; ++j)
      CHECK(strcmp(pwscramble_strerror(codes[i]), pwscramble_strerror(codes[j])) != 0);
  }
}

int main(void) {
  TestRoundTripEveryLength();
  TestEncodeIsReproducibleAndSalted();
  TestEncodeFromSystemCounter();
  TestEncodeErrors();
  TestDecodeReadOnlyText();
  TestDecodeLeavesTextUnchanged();
  TestDecodeErrors();
  TestDecodeLengthLimit();
  TestDecodeGivenLength();
  TestErrorTexts();
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  puts("all checks passed");
  return 0;
}
