/* SPDX-License-Identifier: MIT */
/*
 * pwscramble C interface: a keyless, salted, reversible scramble of a password into a line of
 * decimal digits, for C99 and for any language with a C foreign-function interface.
 *
 * This is obfuscation, not encryption: anyone with a decoder restores the password. The encoded
 * text deserves the same care as the password itself.
 *
 * Encoded text of a password of L bytes (0 to 254): 3 * (L + 3) ASCII digits and nothing else,
 * three digits for each byte value: the lead salt, the length L, the L scrambled password bytes
 * and the tail salt.
 *
 * Every function here:
 *  - never allocates memory, never keeps state between calls and takes no lock;
 *  - reads only the bytes it is told it may read, and writes only into the buffer it is given,
 *    within the bounds stated for it; on an error it writes nothing at all;
 *  - is thread-safe: calls may run at the same time on any threads, as long as no other thread
 *    writes into a text or buffer while a call reads or writes it;
 *  - reports a failure as a negative return value, a pwscramble_status, produced where the
 *    failure is found, and never prints, aborts or ends the process.
 */
#ifndef PWSCRAMBLE_PWSCRAMBLE_H
#define PWSCRAMBLE_PWSCRAMBLE_H

#include <stddef.h>
#include <stdint.h>

#include "pwscramble/version.h"

/* Marks the functions that the shared library exports; everything else in it is hidden. */
#ifndef PWSCRAMBLE_API
#if defined(__GNUC__) || defined(__clang__)
#define PWSCRAMBLE_API __attribute__((visibility("default")))
#else
#define PWSCRAMBLE_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Longest password, in bytes, that can be encoded. */
#define PWSCRAMBLE_PASSWORD_MAX 254

/* Bytes of the buffer that pwscramble_encode needs for a password of length bytes (0 to 254):
 * the digits and the terminating zero. */
#define PWSCRAMBLE_ENCODED_SIZE(length) (3 * ((length) + 3) + 1)

/* Buffer size that holds the encoding of every password: 771 digits and the zero. */
#define PWSCRAMBLE_ENCODED_MAX 772

/* Longest text, in digits, that the decoder reads: 256 body triples and the two salts. Longer
 * texts never decode. */
#define PWSCRAMBLE_TEXT_MAX 774

/* Buffer size that holds every decoded password. A text not written by the encoder may decode
 * to up to 255 bytes. */
#define PWSCRAMBLE_DECODED_MAX 255

/* Most bytes of a file that stores one password, read by the rule of pwscramble_find_stored():
 * a byte-order mark, blank lines and the longest line with its line end fit many times over. A
 * reader reads at most one byte more, and a file that has it is refused. */
#define PWSCRAMBLE_STORED_MAX 4096

/* The outcome of a call. Every failure is negative; functions that return a count return it as
 * a non-negative int and a failure as one of these. pwscramble_strerror() gives each a message. */
typedef enum pwscramble_status {
  PWSCRAMBLE_OK = 0,
  PWSCRAMBLE_ERROR_NULL = -1,             /* a pointer argument is NULL */
  PWSCRAMBLE_ERROR_TOO_LONG = -2,         /* the password has more than 254 bytes */
  PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL = -3, /* out_size is too small for the result */
  PWSCRAMBLE_ERROR_NOT_ENCODED = -4,      /* the text is not an encoded password */
  PWSCRAMBLE_ERROR_RANDOM = -5,           /* the system's random source gave no bytes */
  /* Since 2.1: the faults of a stored password's file (pwscramble_find_stored()), and a line
   * whose seal does not hold where a sealed one is asked for. */
  PWSCRAMBLE_ERROR_NO_LINE = -6,         /* the file holds no line, or only blank ones */
  PWSCRAMBLE_ERROR_SECOND_LINE = -7,     /* another line follows the encoded one */
  PWSCRAMBLE_ERROR_SELF_TEST_LINE = -8,  /* the line after it is pwscramble's "testing: " line */
  PWSCRAMBLE_ERROR_BLANK_IN_LINE = -9,   /* a blank or tab before, among or after the digits */
  PWSCRAMBLE_ERROR_BLANK_BEFORE = -10,   /* a blank line comes before the encoded line */
  PWSCRAMBLE_ERROR_COMMENT_LINE = -11,   /* a line that starts with '#' */
  PWSCRAMBLE_ERROR_FILE_TOO_LARGE = -12, /* more than PWSCRAMBLE_STORED_MAX bytes */
  PWSCRAMBLE_ERROR_NOT_SEALED = -13      /* the line is damaged or was not sealed */
} pwscramble_status;

/*
 * pwscramble_encode() :
 *  Encodes the length bytes at password into out as a zero-terminated text of
 *  3 * (length + 3) ASCII digits, salted from the system's random source (getrandom). The line
 *  is sealed (pwscramble_is_sealed()): its mask digits come from its own values, so two calls
 *  give the same text exactly when their two salts are the same, 1 in 65,536 for two calls.
 *  Every byte value, the zero byte included, is accepted.
 *  password : the password's bytes; may be NULL only when length is 0.
 *  length : 0 to PWSCRAMBLE_PASSWORD_MAX (254).
 *  out : the caller's buffer of out_size bytes.
 *  out_size : at least PWSCRAMBLE_ENCODED_SIZE(length); PWSCRAMBLE_ENCODED_MAX always suffices.
 *  return : the number of digits written (9 to 771), not counting the zero written after them;
 *           or a negative pwscramble_status: PWSCRAMBLE_ERROR_NULL (out is NULL, or password is
 *           NULL with a length above 0), PWSCRAMBLE_ERROR_TOO_LONG (length above 254),
 *           PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL, PWSCRAMBLE_ERROR_RANDOM.
 *  Reads exactly length bytes of password. Writes exactly the return value + 1 bytes at the start
 *  of out and nothing beyond them; on a failure it writes nothing. It reads the password where it
 *  is, and what it derives from it while it works is cleared before it returns.
 */
PWSCRAMBLE_API int pwscramble_encode(const void* password, size_t length, char* out,
                                     size_t out_size);

/*
 * pwscramble_encode_seeded() :
 *  pwscramble_encode() with the salts drawn from seed instead of the system's random source,
 *  and the line sealed alike: one version of the library always gives the same text for the same
 * password and seed. For tests and reproducible output; a known seed makes the text predictable, so
 *  production code calls pwscramble_encode(). Arguments, bounds and returns are those of
 *  pwscramble_encode(); it never returns PWSCRAMBLE_ERROR_RANDOM.
 */
PWSCRAMBLE_API int pwscramble_encode_seeded(const void* password, size_t length, uint64_t seed,
                                            char* out, size_t out_size);

/*
 * pwscramble_decode() :
 *  Decodes an encoded text into the password.
 *  text : length bytes, read-only. One line end after the digits, "\n" or "\r\n", is accepted,
 *         so a line read from a file decodes as it is. A zero byte among the bytes makes the
 *         text one that does not decode.
 *  length : any value; a text of more than PWSCRAMBLE_TEXT_MAX digits does not decode.
 *  out : the caller's buffer of out_size bytes; PWSCRAMBLE_DECODED_MAX (255) always suffices.
 *  return : the password's length, 0 to 255 (0 for the encoding of the empty password, which is
 *           a password like any other), its bytes at out[0] to out[return - 1]; no zero byte is
 *           appended, and the password may itself hold zero bytes. Or a negative
 *           pwscramble_status: PWSCRAMBLE_ERROR_NULL (text or out is NULL),
 *           PWSCRAMBLE_ERROR_NOT_ENCODED (the text does not decode: no digits, a count of them
 *           that is not a multiple of 3 or above PWSCRAMBLE_TEXT_MAX, a triple that does not
 *           read, fewer than three triples, or a length byte larger than the bytes that follow
 *           it), PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL (out_size below the password's length).
 *  Reads at most min(length, PWSCRAMBLE_TEXT_MAX + 2) bytes of text, where they are. Writes only
 *  out[0] to out[return - 1], and nothing on a failure. The values of the triples that it keeps
 *  while it works are cleared before it returns.
 */
PWSCRAMBLE_API int pwscramble_decode(const char* text, size_t length, void* out, size_t out_size);

/*
 * pwscramble_is_encoder_form() :
 *  Tells whether text is exactly what the encoder writes, with one line end ("\n" or "\r\n")
 *  accepted as pwscramble_decode() accepts it: digits only, a whole number of triples (3 to
 *  257), every triple a hundreds digit 1 or 2 for a value of 100 to 255 or a mask digit 3 to 9
 *  for a value below 100, and the length triple matching the number of body triples. Such a text
 *  always decodes; a text that decodes need not be in this form.
 *  text : length bytes, read-only; may be NULL only when length is 0.
 *  length : any value; a text of more than PWSCRAMBLE_ENCODED_MAX + 1 (773) bytes, the longest
 *           encoder text and "\r\n", is not in the form.
 *  return : 1 when it is in the encoder's form, 0 when it is not (a NULL text included).
 *  Reads at most min(length, PWSCRAMBLE_ENCODED_MAX + 1) bytes of text and writes nothing; no
 *  copy of the text and no value of its triples stays in the library's memory after it returns.
 */
PWSCRAMBLE_API int pwscramble_is_encoder_form(const char* text, size_t length);

/*
 * pwscramble_find_stored() : (since 2.1)
 *  Finds the encoded line in the bytes of a file that stores one password, by the one rule that
 *  every program of pwscramble and its bindings read such a file by. The file is: an optional
 *  UTF-8 byte-order mark, the encoded line, then nothing but blank lines. Lines end with "\n" or
 *  "\r\n", and the last one may have no line end; a blank line holds nothing, or only blanks and
 *  tabs. Refused, in the order of the lines: a blank line before the encoded line
 *  (PWSCRAMBLE_ERROR_BLANK_BEFORE, at line 1), a line that starts with '#'
 *  (PWSCRAMBLE_ERROR_COMMENT_LINE), a blank or tab anywhere in the encoded line
 *  (PWSCRAMBLE_ERROR_BLANK_IN_LINE), a second line that is not blank
 *  (PWSCRAMBLE_ERROR_SECOND_LINE, or PWSCRAMBLE_ERROR_SELF_TEST_LINE when it starts with
 *  "testing: ", the second line that pwscramble prints), no line at all
 *  (PWSCRAMBLE_ERROR_NO_LINE, line 0) and more than PWSCRAMBLE_STORED_MAX bytes
 *  (PWSCRAMBLE_ERROR_FILE_TOO_LARGE, line 0). Whether the line decodes is pwscramble_decode()'s
 *  to tell. Given one line without its line end, it tells whether that line may be a stored
 *  one: a blank line gives PWSCRAMBLE_ERROR_NO_LINE.
 *  file : size bytes, read-only; may be NULL only when size is 0.
 *  line_start : receives the offset of the encoded line's first byte in file; may be NULL.
 *  line_number : receives the number, from 1, of the encoded line or of the line at fault, and 0
 *                for a fault of the whole file; may be NULL.
 *  return : the encoded line's length in bytes, without its line end; or a negative
 *           pwscramble_status: one of the above, or PWSCRAMBLE_ERROR_NULL.
 *  Reads at most min(size, PWSCRAMBLE_STORED_MAX) bytes of file and writes nothing but the two
 *  results.
 */
PWSCRAMBLE_API int pwscramble_find_stored(const char* file, size_t size, size_t* line_start,
                                          size_t* line_number);

/*
 * pwscramble_is_sealed() :
 *  Tells whether text is a sealed line: in the encoder's form (pwscramble_is_encoder_form()),
 *  with one line end accepted as there, and every mask digit the one that the line's own values
 *  give it, as pwscramble_encode() and pwscramble_encode_seeded() write them; a damaged digit
 *  then shows as a seal that does not hold. The seal is keyless: it catches damage, it does not
 *  authenticate a line. pwscramble(5) states the rule.
 *  text : length bytes, read-only; may be NULL only when length is 0.
 *  length : any value; a text of more than PWSCRAMBLE_ENCODED_MAX + 1 (773) bytes is not sealed.
 *  return : 1 when the line is sealed, 0 when it is not (a NULL text included).
 *  Reads at most min(length, PWSCRAMBLE_ENCODED_MAX + 1) bytes of text and writes nothing; no
 *  copy of the text and no value of its triples stays in the library's memory after it returns.
 *  Since version 2.1.0 (symbol version PWSCRAMBLE_2.1).
 */
PWSCRAMBLE_API int pwscramble_is_sealed(const char* text, size_t length);

/*
 * pwscramble_strerror() :
 *  return : a short English description of a return value of the functions above, such as
 *           "not an encoded password"; "success" for 0 and above, "unknown error" for a negative
 *           value that is no pwscramble_status. Never NULL; a constant text that the caller
 *           must not change or release.
 */
PWSCRAMBLE_API const char* pwscramble_strerror(int status);

/*
 * pwscramble_wipe() :
 *  Sets the length bytes at bytes to zero in a way that the compiler does not remove, for
 *  clearing a password or an encoded text once it has been used. bytes may be NULL only when
 *  length is 0.
 */
PWSCRAMBLE_API void pwscramble_wipe(void* bytes, size_t length);

/*
 * pwscramble_version() :
 *  return : the version of the library that is running, "MAJOR.MINOR.PATCH"; the same as
 *           PWSCRAMBLE_VERSION_STRING when the program runs with the library it was built with.
 *           Never NULL; a constant text.
 */
PWSCRAMBLE_API const char* pwscramble_version(void);

#ifdef __cplusplus
}
#endif

#endif /* PWSCRAMBLE_PWSCRAMBLE_H */
