/* SPDX-License-Identifier: MIT */
/*
 * The pwscramble Python module, a thin layer over the library's C interface: it turns Python
 * arguments into bytes, calls the C function with a buffer on the stack, turns the result into a
 * Python object and clears the buffer. A stored password's file is read here too, into such a
 * buffer, so that no Python object ever holds its bytes. The exception type, the warning
 * category and the keyword names are the module's only objects, kept in the module's state, so
 * that each interpreter that imports the module has its own.
 *
 * The calls hold the GIL: a call is short, and releasing the GIL around the library's call made
 * calls from four threads slower and never faster (bench/python_calls.py, with and without
 * Py_BEGIN_ALLOW_THREADS there).
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pwscramble/pwscramble.h"

/* The keyword names are interned, as the names in a caller's code are, so that a keyword is
 * usually found by its address. */
enum { NAME_PASSWORD, NAME_SEED, NAME_LINE, NAME_ENCODING, NAME_SEALED, NAME_PATH, NAME_COUNT };
static const char* const name_text[NAME_COUNT] = {"password", "seed",   "line",
                                                  "encoding", "sealed", "path"};

typedef struct {
  PyObject* error;
  PyObject* permission_warning;
  PyObject* names[NAME_COUNT];
} module_state;

static module_state* state_of(PyObject* module) {
  return (module_state*)PyModule_GetState(module);
}

/* Raises pwscramble.Error with message, which it takes, and status as its attribute. */
static PyObject* raise_with_message(PyObject* module, int status, PyObject* message) {
  if (message == NULL) return NULL;
  PyObject* error = state_of(module)->error;
  PyObject* exception = PyObject_CallFunctionObjArgs(error, message, NULL);
  Py_DECREF(message);
  if (exception == NULL) return NULL;
  PyObject* value = PyLong_FromLong(status);
  if (value != NULL && PyObject_SetAttrString(exception, "status", value) == 0) {
    PyErr_SetObject(error, exception);
  }
  Py_XDECREF(value);
  Py_DECREF(exception);
  return NULL;
}

/* Raises pwscramble.Error with the library's message of status and the status as its attribute. */
static PyObject* raise_status(PyObject* module, int status) {
  return raise_with_message(module, status, PyUnicode_FromString(pwscramble_strerror(status)));
}

/* The bytes of an argument: a str as UTF-8, or any contiguous bytes-like object. A str of ASCII
 * characters is read where it is; another str is encoded into a bytes object of the module's
 * own, cleared when it is released, rather than with PyUnicode_AsUTF8AndSize, which would keep a
 * copy inside the str for as long as it lives. */
typedef struct {
  Py_buffer view;
  int has_view;
  PyObject* utf8;
  const char* bytes;
  size_t length;
} input;

/* 0 with in set, -1 with the exception set, or 1 with no exception for a str that has no UTF-8
 * form (it holds a surrogate): the codec's exception would hold the whole text. */
static int input_get(PyObject* argument, const char* function, const char* name, input* in) {
  in->has_view = 0;
  in->utf8 = NULL;
  if (PyUnicode_Check(argument)) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(argument) != 0) return -1;
#endif
    if (PyUnicode_IS_ASCII(argument)) {
      in->bytes = (const char*)PyUnicode_DATA(argument);
      in->length = (size_t)PyUnicode_GET_LENGTH(argument);
      return 0;
    }
    in->utf8 = PyUnicode_AsUTF8String(argument);
    if (in->utf8 == NULL) {
      if (!PyErr_ExceptionMatches(PyExc_UnicodeError)) return -1;
      PyErr_Clear();
      return 1;
    }
    in->bytes = PyBytes_AS_STRING(in->utf8);
    in->length = (size_t)PyBytes_GET_SIZE(in->utf8);
    return 0;
  }
  if (!PyObject_CheckBuffer(argument)) {
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be str or a bytes-like object, not %s",
                 function, name, Py_TYPE(argument)->tp_name);
    return -1;
  }
  if (PyObject_GetBuffer(argument, &in->view, PyBUF_SIMPLE) != 0) return -1;
  in->has_view = 1;
  /* An empty buffer may have no address; the library takes a NULL text for a missing one. */
  in->bytes = in->view.len > 0 ? (const char*)in->view.buf : "";
  in->length = (size_t)in->view.len;
  return 0;
}

static void input_release(input* in) {
  if (in->has_view) PyBuffer_Release(&in->view);
  if (in->utf8 != NULL) {
    /* Python shares the bytes objects of 0 and 1 bytes: only one that the module alone holds is
     * cleared. */
    if (Py_REFCNT(in->utf8) == 1) pwscramble_wipe(PyBytes_AS_STRING(in->utf8), in->length);
    Py_DECREF(in->utf8);
  }
}

/* The arguments of a vectorcall by name: the parameters are the names at first[0] to
 * first[count - 1], of which the first required ones are required, the first positional ones
 * may come by position and those from first[named] on by name; a keyword is found by its
 * address, or else by its text. values receives the arguments, NULL for one not given. Returns
 * 0, or -1 with TypeError set as the interpreter words it. */
static int parse_arguments(PyObject* module, const char* function, PyObject* const* args,
                           Py_ssize_t nargs, PyObject* kwnames, const int* first, int count,
                           int positional, int required, int named, PyObject** values) {
  if (nargs > positional) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %d positional argument%s (%zd given)",
                 function, positional, positional == 1 ? "" : "s", nargs);
    return -1;
  }
  for (int i = 0; i < count; ++i)
    values[i] = i < nargs ? args[i] : NULL;
  if (kwnames != NULL) {
    PyObject* const* names = state_of(module)->names;
    Py_ssize_t given = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < given; ++k) {
      PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
      int found = -1;
      for (int i = named; i < count && found < 0; ++i) {
        if (keyword == names[first[i]]) found = i;
      }
      for (int i = named; i < count && found < 0; ++i) {
        if (PyUnicode_CompareWithASCIIString(keyword, name_text[first[i]]) == 0) found = i;
      }
      if (found < 0) {
        PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                     keyword);
        return -1;
      }
      if (values[found] != NULL) {
        PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                     name_text[first[found]]);
        return -1;
      }
      values[found] = args[nargs + k];
    }
  }
  for (int i = 0; i < required; ++i) {
    if (values[i] == NULL) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'", function,
                   name_text[first[i]]);
      return -1;
    }
  }
  return 0;
}

/* Raises pwscramble.Error with a message of the module's own and no status (None). */
static PyObject* raise_message(PyObject* module, const char* message) {
  PyErr_SetString(state_of(module)->error, message);
  return NULL;
}

PyDoc_STRVAR(encode_doc,
             "encode($module, /, password, *, seed=None)\n"
             "--\n\n"
             "Encode password (bytes-like, or str, which is encoded as UTF-8; 0 to 254 bytes)\n"
             "into a str of 3 * (length + 3) decimal digits, salted from the system's random\n"
             "source, so that two calls do not give the same text but by chance.\n\n"
             "seed (an int from 0 to 2**64 - 1) draws the salts from the seed instead and gives\n"
             "the same text for the same password and seed. It is for tests: a known seed makes\n"
             "the text predictable.\n\n"
             "Raises Error (status ERROR_TOO_LONG) for a password of more than 254 bytes, Error\n"
             "(status None) for a str that has no UTF-8 form (a lone surrogate), OverflowError\n"
             "for a seed out of range, TypeError for an argument of another type. No exception\n"
             "holds any part of the password.");

static PyObject* encode(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
  static const int names[] = {NAME_PASSWORD, NAME_SEED};
  PyObject* values[2] = {nargs == 1 ? args[0] : NULL, NULL};
  if (kwnames != NULL || nargs != 1) {
    if (parse_arguments(module, "encode", args, nargs, kwnames, names, 2, 1, 1, 0, values) != 0) {
      return NULL;
    }
  }
  PyObject* password = values[0];
  PyObject* seed = values[1] == NULL ? Py_None : values[1];
  uint64_t seed_value = 0;
  if (seed != Py_None) {
    if (!PyLong_Check(seed)) {
      PyErr_Format(PyExc_TypeError, "encode() argument 'seed' must be int or None, not %s",
                   Py_TYPE(seed)->tp_name);
      return NULL;
    }
    unsigned long long value = PyLong_AsUnsignedLongLong(seed);
    if (value == (unsigned long long)-1 && PyErr_Occurred()) {
      if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return NULL;
      PyErr_Clear();
      PyErr_SetString(PyExc_OverflowError, "encode() argument 'seed' must be from 0 to 2**64 - 1");
      return NULL;
    }
    seed_value = (uint64_t)value;
  }
  input in;
  int got = input_get(password, "encode", "password", &in);
  if (got < 0) return NULL;
  if (got > 0) return raise_message(module, "encode() argument 'password' has no UTF-8 form");
  char out[PWSCRAMBLE_ENCODED_MAX];
  int written = seed == Py_None
                    ? pwscramble_encode(in.bytes, in.length, out, sizeof out)
                    : pwscramble_encode_seeded(in.bytes, in.length, seed_value, out, sizeof out);
  input_release(&in);
  if (written < 0) return raise_status(module, written);
  PyObject* text = PyUnicode_DecodeASCII(out, written, NULL);
  pwscramble_wipe(out, (size_t)written);
  return text;
}

/* Whether a sealed line is asked for: 0 or 1 for the argument value (NULL when not given), or -1
 * with the exception set. */
static int sealed_of(PyObject* value) {
  return value == NULL ? 0 : PyObject_IsTrue(value);
}

/* The encoding argument value (NULL when not given) as a C string, or NULL with the exception
 * set. */
static const char* encoding_of(PyObject* value, const char* function) {
  if (value == NULL) return "utf-8";
  if (!PyUnicode_Check(value)) {
    PyErr_Format(PyExc_TypeError, "%s() argument 'encoding' must be str, not %s", function,
                 Py_TYPE(value)->tp_name);
    return NULL;
  }
  Py_ssize_t size;
  const char* encoding = PyUnicode_AsUTF8AndSize(value, &size);
  if (encoding == NULL) return NULL;
  if (strlen(encoding) != (size_t)size) {
    PyErr_SetString(PyExc_ValueError, "embedded null character");
    return NULL;
  }
  return encoding;
}

/* The length bytes at out as a str in encoding (strict), or NULL with the exception set; out is
 * cleared either way. */
static PyObject* password_str(PyObject* module, char* out, int length, const char* encoding) {
  PyObject* password = PyUnicode_Decode(out, length, encoding, "strict");
  pwscramble_wipe(out, (size_t)length);
  /* The codec's exception holds the password's bytes and where it failed: it is dropped, with
   * the bytes it holds, before the module's own is raised. An unknown encoding is the caller's,
   * and a lack of memory holds nothing. */
  if (password == NULL && !PyErr_ExceptionMatches(PyExc_MemoryError) &&
      !PyErr_ExceptionMatches(PyExc_LookupError)) {
    PyErr_Clear();
    PyErr_Format(state_of(module)->error, "the decoded password is not valid %.200s", encoding);
  }
  return password;
}

/* Decodes line into out (PWSCRAMBLE_DECODED_MAX bytes), refusing a line whose seal does not hold
 * when sealed is set: the password's length, or -1 with the exception set. A str that has no
 * UTF-8 form is no encoded line. */
static int decode_into(PyObject* module, PyObject* line, const char* function, int sealed,
                       char* out) {
  input in;
  int got = input_get(line, function, "line", &in);
  if (got < 0) return -1;
  int length = got > 0 ? PWSCRAMBLE_ERROR_NOT_ENCODED
                       : pwscramble_decode(in.bytes, in.length, out, PWSCRAMBLE_DECODED_MAX);
  if (length >= 0 && sealed && !pwscramble_is_sealed(in.bytes, in.length)) {
    pwscramble_wipe(out, (size_t)length);
    length = PWSCRAMBLE_ERROR_NOT_SEALED;
  }
  if (got == 0) input_release(&in);
  if (length < 0) {
    raise_status(module, length);
    return -1;
  }
  return length;
}

PyDoc_STRVAR(decode_doc,
             "decode($module, line, /, *, sealed=False)\n"
             "--\n\n"
             "Decode an encoded line (str or bytes-like) into the password's bytes. One line\n"
             "end after the digits, \"\\n\" or \"\\r\\n\", is accepted, so a line read from a\n"
             "file decodes as it is. Raises Error (status ERROR_NOT_ENCODED) for a text that is\n"
             "not an encoded password, TypeError for an argument of another type.\n\n"
             "sealed=True refuses a line whose seal does not hold (see is_sealed()), a damaged\n"
             "line or one not written by the library's encoder, with Error (status\n"
             "ERROR_NOT_SEALED, \"damaged or not sealed\").");

static PyObject* decode(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
  static const int names[] = {NAME_LINE, NAME_SEALED};
  PyObject* values[2] = {nargs == 1 ? args[0] : NULL, NULL};
  if (kwnames != NULL || nargs != 1) {
    if (parse_arguments(module, "decode", args, nargs, kwnames, names, 2, 1, 1, 1, values) != 0) {
      return NULL;
    }
  }
  int sealed = sealed_of(values[1]);
  if (sealed < 0) return NULL;
  char out[PWSCRAMBLE_DECODED_MAX];
  int length = decode_into(module, values[0], "decode", sealed, out);
  if (length < 0) return NULL;
  PyObject* password = PyBytes_FromStringAndSize(out, length);
  pwscramble_wipe(out, (size_t)length);
  return password;
}

PyDoc_STRVAR(decode_str_doc,
             "decode_str($module, /, line, encoding='utf-8', *, sealed=False)\n"
             "--\n\n"
             "decode(line, sealed=sealed), with the password's bytes decoded as a str in\n"
             "encoding (strict). For bytes that are not text in that encoding it raises Error\n"
             "(status None) whose message, \"the decoded password is not valid <encoding>\", is\n"
             "all it holds: no byte, position or object of the password, and no chained\n"
             "exception. Raises LookupError for an unknown encoding.");

static PyObject* decode_str(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  static const int names[] = {NAME_LINE, NAME_ENCODING, NAME_SEALED};
  PyObject* values[3] = {nargs >= 1 ? args[0] : NULL, nargs == 2 ? args[1] : NULL, NULL};
  if (kwnames != NULL || nargs != 1) {
    if (parse_arguments(module, "decode_str", args, nargs, kwnames, names, 3, 2, 1, 0, values) !=
        0) {
      return NULL;
    }
  }
  const char* encoding = encoding_of(values[1], "decode_str");
  if (encoding == NULL) return NULL;
  int sealed = sealed_of(values[2]);
  if (sealed < 0) return NULL;
  char out[PWSCRAMBLE_DECODED_MAX];
  int length = decode_into(module, values[0], "decode_str", sealed, out);
  if (length < 0) return NULL;
  return password_str(module, out, length, encoding);
}

PyDoc_STRVAR(is_encoder_form_doc,
             "is_encoder_form($module, line, /)\n"
             "--\n\n"
             "True when line (str or bytes-like) is exactly what the encoder writes, with one\n"
             "line end accepted as decode() accepts it. Such a line always decodes; a line that\n"
             "decodes need not be in this form. Raises TypeError for an argument of another\n"
             "type.");

static PyObject* is_encoder_form(PyObject* module, PyObject* line) {
  (void)module;
  input in;
  int got = input_get(line, "is_encoder_form", "line", &in);
  if (got < 0) return NULL;
  if (got > 0) Py_RETURN_FALSE;
  int form = pwscramble_is_encoder_form(in.bytes, in.length);
  input_release(&in);
  return PyBool_FromLong(form);
}

PyDoc_STRVAR(is_sealed_doc,
             "is_sealed($module, line, /)\n"
             "--\n\n"
             "True when line (str or bytes-like) is sealed: in the encoder's form\n"
             "(is_encoder_form()), with one line end accepted as there, and every mask digit the\n"
             "one that the line's own values give it, as encode() writes them, so that a\n"
             "damaged digit shows as a seal that does not hold. The seal is keyless: it catches\n"
             "damage, it does not authenticate a line (pwscramble(5) states its rule). Raises\n"
             "TypeError for an argument of another type.");

static PyObject* is_sealed(PyObject* module, PyObject* line) {
  (void)module;
  input in;
  int got = input_get(line, "is_sealed", "line", &in);
  if (got < 0) return NULL;
  if (got > 0) Py_RETURN_FALSE;
  int sealed = pwscramble_is_sealed(in.bytes, in.length);
  input_release(&in);
  return PyBool_FromLong(sealed);
}

/* Opens the file at path (its bytes form) for reading as open() would, waiting with the GIL
 * released, as for a FIFO without a writer: the descriptor, or -1 with the exception set. */
static int open_stored(PyObject* path, const char* name) {
  for (;;) {
    PyThreadState* thread = PyEval_SaveThread();
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    PyEval_RestoreThread(thread);
    if (fd >= 0) return fd;
    if (errno != EINTR) break;
    if (PyErr_CheckSignals() != 0) return -1;
  }
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
  return -1;
}

/* Reads up to size bytes of fd into file, to its end or until size: the count, or -1 with the
 * exception set. */
static Py_ssize_t read_stored_bytes(PyObject* path, int fd, char* file, size_t size) {
  size_t have = 0;
  while (have < size) {
    PyThreadState* thread = PyEval_SaveThread();
    ssize_t got = read(fd, file + have, size - have);
    PyEval_RestoreThread(thread);
    if (got == 0) break;
    if (got > 0) {
      have += (size_t)got;
    } else if (errno != EINTR) {
      PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
      return -1;
    } else if (PyErr_CheckSignals() != 0) {
      return -1;
    }
  }
  return (Py_ssize_t)have;
}

/* Warns with pwscramble.PermissionWarning when the regular file that fd is open on can be read by
 * others or written by anyone but its owner: 0, or -1 with the exception set, as when warnings
 * are errors. */
static int warn_of_permissions(PyObject* module, PyObject* path, int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
    return -1;
  }
  if (!S_ISREG(status.st_mode) || (status.st_mode & (S_IWGRP | S_IRWXO)) == 0) return 0;
  PyObject* shown = NULL;
  if (!PyUnicode_FSDecoder(path, &shown)) return -1;
  /* The command names the path as a shell reads it: shlex.quote is Python's own quoting. */
  PyObject* quoted = NULL;
  PyObject* shlex = PyImport_ImportModule("shlex");
  if (shlex != NULL) {
    quoted = PyObject_CallMethod(shlex, "quote", "O", shown);
    Py_DECREF(shlex);
  }
  int result = -1;
  if (quoted != NULL) {
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", (unsigned)(status.st_mode & 07777));
    result = PyErr_WarnFormat(state_of(module)->permission_warning, 1,
                              "%U: a stored password that others can read or anyone but its owner "
                              "can write (mode %s): chmod o-rwx,g-w %U",
                              shown, mode, quoted);
  }
  Py_XDECREF(quoted);
  Py_DECREF(shown);
  return result;
}

/* Raises pwscramble.Error with status and the library's message after the path and, when it is
 * not 0, the line: never anything of the file's bytes, which are the password's encoding. */
static void raise_stored(PyObject* module, PyObject* path, size_t line, int status) {
  PyObject* shown = NULL;
  if (!PyUnicode_FSDecoder(path, &shown)) return;
  PyObject* message =
      line == 0 ? PyUnicode_FromFormat("%U: %s", shown, pwscramble_strerror(status))
                : PyUnicode_FromFormat("%U:%zu: %s", shown, line, pwscramble_strerror(status));
  Py_DECREF(shown);
  raise_with_message(module, status, message);
}

/* Reads the password that the file at path stores into out (PWSCRAMBLE_DECODED_MAX bytes), by
 * the library's rule of a stored file, refusing a line whose seal does not hold when sealed is
 * set: the password's length, or -1 with the exception set. */
static int read_stored_into(PyObject* module, PyObject* path, int sealed, char* out) {
  PyObject* name = NULL;
  if (!PyUnicode_FSConverter(path, &name)) return -1;
  int fd = open_stored(path, PyBytes_AS_STRING(name));
  Py_DECREF(name);
  if (fd < 0) return -1;
  /* One byte more than a stored file may have tells a longer one, which is read no further. */
  char file[PWSCRAMBLE_STORED_MAX + 1];
  Py_ssize_t size = -1;
  if (warn_of_permissions(module, path, fd) == 0) {
    size = read_stored_bytes(path, fd, file, sizeof file);
  }
  close(fd);
  if (size < 0) {
    pwscramble_wipe(file, sizeof file);
    return -1;
  }
  size_t start = 0;
  size_t line = 0;
  int length = pwscramble_find_stored(file, (size_t)size, &start, &line);
  if (length >= 0) {
    const char* text = file + start;
    int decoded = pwscramble_decode(text, (size_t)length, out, PWSCRAMBLE_DECODED_MAX);
    if (decoded >= 0 && sealed && !pwscramble_is_sealed(text, (size_t)length)) {
      pwscramble_wipe(out, (size_t)decoded);
      decoded = PWSCRAMBLE_ERROR_NOT_SEALED;
    }
    length = decoded;
  }
  pwscramble_wipe(file, (size_t)size);
  if (length < 0) {
    raise_stored(module, path, line, length);
    return -1;
  }
  return length;
}

#define READ_STORED_DOC                                                                     \
  "Read the password that the file at path (str, bytes or os.PathLike) stores, by the\n"    \
  "rule that every program of pwscramble reads such a file by: an optional UTF-8\n"         \
  "byte-order mark, the encoded line with \"\\n\", \"\\r\\n\" or no line end, then blank\n" \
  "lines alone. It reads no more than 4097 bytes, so a file that never ends is refused\n"   \
  "at once; a FIFO without a writer waits, as open() does.\n\n"                             \
  "A refused file raises Error whose status is the fault (ERROR_BLANK_BEFORE,\n"            \
  "ERROR_COMMENT_LINE, ERROR_BLANK_IN_LINE, ERROR_SECOND_LINE, ERROR_SELF_TEST_LINE,\n"     \
  "ERROR_NO_LINE, ERROR_FILE_TOO_LARGE, ERROR_NOT_ENCODED; ERROR_NOT_SEALED with\n"         \
  "sealed=True for a line whose seal does not hold) and whose message is\n"                 \
  "\"PATH:LINE: message\" (\"PATH: message\" for a fault of the whole file): no byte of\n"  \
  "the file or of the password. Opening or reading it raises OSError.\n\n"                  \
  "A regular file that others can read or anyone but its owner can write (mode &\n"         \
  "0o026) gives a PermissionWarning that names the chmod that fixes it; 0o640 passes.\n\n"  \
  "The module clears its own copy of the file and of the password; Python cannot clear\n"   \
  "the object it returns."

PyDoc_STRVAR(read_stored_doc,
             "read_stored($module, /, path, *, sealed=False)\n"
             "--\n\n" READ_STORED_DOC "\n\nReturns the password's bytes.");

static PyObject* read_stored(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
  static const int names[] = {NAME_PATH, NAME_SEALED};
  PyObject* values[2] = {nargs == 1 ? args[0] : NULL, NULL};
  if (kwnames != NULL || nargs != 1) {
    if (parse_arguments(module, "read_stored", args, nargs, kwnames, names, 2, 1, 1, 0, values) !=
        0) {
      return NULL;
    }
  }
  int sealed = sealed_of(values[1]);
  if (sealed < 0) return NULL;
  char out[PWSCRAMBLE_DECODED_MAX];
  int length = read_stored_into(module, values[0], sealed, out);
  if (length < 0) return NULL;
  PyObject* password = PyBytes_FromStringAndSize(out, length);
  pwscramble_wipe(out, (size_t)length);
  return password;
}

PyDoc_STRVAR(read_stored_str_doc,
             "read_stored_str($module, /, path, encoding='utf-8', *, sealed=False)\n"
             "--\n\n" READ_STORED_DOC
             "\n\nReturns the password as a str in encoding (strict), refused as decode_str()\n"
             "refuses it.");

static PyObject* read_stored_str(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  static const int names[] = {NAME_PATH, NAME_ENCODING, NAME_SEALED};
  PyObject* values[3] = {nargs >= 1 ? args[0] : NULL, nargs == 2 ? args[1] : NULL, NULL};
  if (kwnames != NULL || nargs != 1) {
    if (parse_arguments(module, "read_stored_str", args, nargs, kwnames, names, 3, 2, 1, 0,
                        values) != 0) {
      return NULL;
    }
  }
  const char* encoding = encoding_of(values[1], "read_stored_str");
  if (encoding == NULL) return NULL;
  int sealed = sealed_of(values[2]);
  if (sealed < 0) return NULL;
  char out[PWSCRAMBLE_DECODED_MAX];
  int length = read_stored_into(module, values[0], sealed, out);
  if (length < 0) return NULL;
  return password_str(module, out, length, encoding);
}

static PyMethodDef methods[] = {
    {"encode", (PyCFunction)(void (*)(void))encode, METH_FASTCALL | METH_KEYWORDS, encode_doc},
    {"decode", (PyCFunction)(void (*)(void))decode, METH_FASTCALL | METH_KEYWORDS, decode_doc},
    {"decode_str", (PyCFunction)(void (*)(void))decode_str, METH_FASTCALL | METH_KEYWORDS,
     decode_str_doc},
    {"is_encoder_form", is_encoder_form, METH_O, is_encoder_form_doc},
    {"is_sealed", is_sealed, METH_O, is_sealed_doc},
    {"read_stored", (PyCFunction)(void (*)(void))read_stored, METH_FASTCALL | METH_KEYWORDS,
     read_stored_doc},
    {"read_stored_str", (PyCFunction)(void (*)(void))read_stored_str, METH_FASTCALL | METH_KEYWORDS,
     read_stored_str_doc},
    {NULL, NULL, 0, NULL}};

PyDoc_STRVAR(error_doc,
             "A call of the library failed: str(error) is the library's message (after the\n"
             "file's path and line for read_stored()), error.status its status, one of the\n"
             "module's ERROR_ constants. status is None for a failure\n"
             "of the module's own (a decoded password that is not text in the encoding asked\n"
             "for, a str password without a UTF-8 form) and for an Error made by other code.");

PyDoc_STRVAR(permission_warning_doc,
             "read_stored() read a stored password's file that others can read or anyone but\n"
             "its owner can write; the message names the file, its mode and the chmod that\n"
             "fixes it.");

static int module_exec(PyObject* module) {
  module_state* state = state_of(module);
  for (int i = 0; i < NAME_COUNT; ++i) {
    state->names[i] = PyUnicode_InternFromString(name_text[i]);
    if (state->names[i] == NULL) return -1;
  }
  /* The class's status, None, is what an Error has until raise_status gives it its own. */
  PyObject* attributes = Py_BuildValue("{sO}", "status", Py_None);
  if (attributes == NULL) return -1;
  state->error =
      PyErr_NewExceptionWithDoc("pwscramble.Error", error_doc, PyExc_ValueError, attributes);
  Py_DECREF(attributes);
  if (state->error == NULL || PyModule_AddObjectRef(module, "Error", state->error) != 0) return -1;
  state->permission_warning = PyErr_NewExceptionWithDoc(
      "pwscramble.PermissionWarning", permission_warning_doc, PyExc_UserWarning, NULL);
  if (state->permission_warning == NULL ||
      PyModule_AddObjectRef(module, "PermissionWarning", state->permission_warning) != 0) {
    return -1;
  }
  if (PyModule_AddStringConstant(module, "__version__", pwscramble_version()) != 0) return -1;
  static const struct {
    const char* name;
    long value;
  } constants[] = {
      {"PASSWORD_MAX", PWSCRAMBLE_PASSWORD_MAX},
      {"ENCODED_LENGTH_MAX", PWSCRAMBLE_ENCODED_MAX - 1},
      {"TEXT_MAX", PWSCRAMBLE_TEXT_MAX},
      {"DECODED_MAX", PWSCRAMBLE_DECODED_MAX},
      {"OK", PWSCRAMBLE_OK},
      {"ERROR_NULL", PWSCRAMBLE_ERROR_NULL},
      {"ERROR_TOO_LONG", PWSCRAMBLE_ERROR_TOO_LONG},
      {"ERROR_BUFFER_TOO_SMALL", PWSCRAMBLE_ERROR_BUFFER_TOO_SMALL},
      {"ERROR_NOT_ENCODED", PWSCRAMBLE_ERROR_NOT_ENCODED},
      {"ERROR_RANDOM", PWSCRAMBLE_ERROR_RANDOM},
      {"ERROR_NO_LINE", PWSCRAMBLE_ERROR_NO_LINE},
      {"ERROR_SECOND_LINE", PWSCRAMBLE_ERROR_SECOND_LINE},
      {"ERROR_SELF_TEST_LINE", PWSCRAMBLE_ERROR_SELF_TEST_LINE},
      {"ERROR_BLANK_IN_LINE", PWSCRAMBLE_ERROR_BLANK_IN_LINE},
      {"ERROR_BLANK_BEFORE", PWSCRAMBLE_ERROR_BLANK_BEFORE},
      {"ERROR_COMMENT_LINE", PWSCRAMBLE_ERROR_COMMENT_LINE},
      {"ERROR_FILE_TOO_LARGE", PWSCRAMBLE_ERROR_FILE_TOO_LARGE},
      {"ERROR_NOT_SEALED", PWSCRAMBLE_ERROR_NOT_SEALED},
  };
  for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i) {
    if (PyModule_AddIntConstant(module, constants[i].name, constants[i].value) != 0) return -1;
  }
  return 0;
}

static int module_traverse(PyObject* module, visitproc visit, void* arg) {
  module_state* state = state_of(module);
  Py_VISIT(state->error);
  Py_VISIT(state->permission_warning);
  for (int i = 0; i < NAME_COUNT; ++i)
    Py_VISIT(state->names[i]);
  return 0;
}

static int module_clear(PyObject* module) {
  module_state* state = state_of(module);
  Py_CLEAR(state->error);
  Py_CLEAR(state->permission_warning);
  for (int i = 0; i < NAME_COUNT; ++i)
    Py_CLEAR(state->names[i]);
  return 0;
}

static void module_free(void* module) {
  module_clear((PyObject*)module);
}

/* A slot holds its function as a void*, which ISO C converts to only through an integer. */
/* NOLINTNEXTLINE(performance-no-int-to-ptr): that integer is the function's address. */
static PyModuleDef_Slot slots[] = {{Py_mod_exec, (void*)(uintptr_t)module_exec}, {0, NULL}};

PyDoc_STRVAR(module_doc,
             "Keyless, salted, reversible scramble of a password into one line of decimal\n"
             "digits, over the pwscramble library's C interface.\n\n"
             "This is obfuscation, not encryption: anyone with a decoder restores the password,\n"
             "so an encoded line deserves the same care as the password itself.\n\n"
             "The module clears its own copies of passwords and lines, but Python cannot clear\n"
             "a str or bytes object: a password given to encode() or returned by decode() stays\n"
             "in the process's memory until the garbage collector frees the object, and even\n"
             "then its bytes may remain until the memory is used again.\n\n"
             "Every function may be called from several threads at once; the module keeps no\n"
             "state between calls.");

/* Name, documentation, state size, methods, slots, traverse, clear and free. */
static struct PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "pwscramble", module_doc,
                                        sizeof(module_state),  methods,      slots,
                                        module_traverse,       module_clear, module_free};

PyMODINIT_FUNC PyInit_pwscramble(void) {
  return PyModuleDef_Init(&module_def);
}
