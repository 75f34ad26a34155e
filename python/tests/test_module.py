# SPDX-License-Identifier: MIT
# The module's interface: round trips, line ends, errors with the library's status and message,
# argument types, seeds, the encoder's form, sealed lines and stored files.
import importlib.util
import inspect
import os
import pathlib
import re
import sys
import threading
import warnings

import pytest

import pwscramble

PASSWORDS = [
    pytest.param(b"", id="empty"),
    pytest.param(b"x", id="one byte"),
    pytest.param(bytes(range(254)), id="254 bytes"),
    pytest.param(bytes(range(127)), id="bytes 0 to 126"),
    pytest.param(bytes(range(127, 256)), id="bytes 127 to 255"),
    pytest.param(b"\0\0", id="zero bytes"),
    pytest.param(b" pass word \r\n", id="blanks and line ends"),
]


@pytest.mark.parametrize("password", PASSWORDS)
@pytest.mark.parametrize("seed", [None, 0, 2**64 - 1])
def test_round_trip(password, seed):
    text = pwscramble.encode(password, seed=seed)
    assert isinstance(text, str)
    assert len(text) == 3 * (len(password) + 3)
    assert text.isdigit() and text.isascii()
    assert pwscramble.is_encoder_form(text)
    assert pwscramble.decode(text) == password
    assert pwscramble.decode(text.encode("ascii")) == password


def test_bytes_like_and_str_passwords():
    word = "pässwörd ✓"
    text = pwscramble.encode(word)
    assert pwscramble.decode(text) == word.encode("utf-8")
    assert pwscramble.decode_str(text) == word
    assert pwscramble.decode_str(pwscramble.encode(word.encode("latin-1", "replace")),
                                 encoding="latin-1") == "pässwörd ?"
    for argument in (bytearray(b"secret"), memoryview(b"xsecretx")[1:-1]):
        line = pwscramble.encode(argument)
        assert pwscramble.decode(bytearray(line, "ascii")) == b"secret"
        assert pwscramble.decode(memoryview(line.encode())) == b"secret"


def test_a_str_keeps_no_utf8_copy():
    # Python keeps the UTF-8 form of a str that is asked for it (PyUnicode_AsUTF8) inside the
    # str, where nothing clears it, and counts it in its size.
    for text in ("pässwörd " + str(id(object())), "✓" * 84):
        size = sys.getsizeof(text)
        line = pwscramble.encode(text)
        assert pwscramble.decode_str(line) == text
        assert pwscramble.is_encoder_form(line + "\n")
        assert pwscramble.decode_str(line + "\r\n") == text
        assert sys.getsizeof(text) == size


def test_one_byte_str_passwords():
    # Python shares the bytes objects of one byte, which must not be cleared.
    for text in ("x", "", "\0"):
        assert pwscramble.decode_str(pwscramble.encode(text)) == text
    assert "x".encode()[0] == 0x78 and b"x"[0] == 0x78


def test_limits():
    assert pwscramble.PASSWORD_MAX == 254
    longest = pwscramble.encode(b"\xff" * pwscramble.PASSWORD_MAX)
    assert len(longest) == pwscramble.ENCODED_LENGTH_MAX
    # A line the encoder never writes decodes to DECODED_MAX bytes: the lead salt, the length
    # 255 (with a tail salt of 0), the body's 255 bytes and the tail salt.
    most = "000" + "255" + "001" * 255 + "000"
    assert len(most) == pwscramble.TEXT_MAX
    assert len(pwscramble.decode(most)) == pwscramble.DECODED_MAX
    assert pwscramble.decode_str("000" + "000" + "000") == ""


LINE_ENDS = [
    ("", True),
    ("\n", True),
    ("\r\n", True),
    ("\r", False),
    ("\n\n", False),
    ("\r\n\n", False),
    ("\n\r\n", False),
    (" ", False),
    ("\0", False),
]


@pytest.mark.parametrize("ending, accepted", LINE_ENDS, ids=[repr(e) for e, _ in LINE_ENDS])
def test_line_ends(ending, accepted):
    line = pwscramble.encode(b"correct horse", seed=7) + ending
    assert pwscramble.is_encoder_form(line) == accepted
    if accepted:
        assert pwscramble.decode(line) == b"correct horse"
        assert pwscramble.decode(line.encode()) == b"correct horse"
    else:
        with pytest.raises(pwscramble.Error) as raised:
            pwscramble.decode(line)
        assert raised.value.status == pwscramble.ERROR_NOT_ENCODED


def damaged(text, at, digit):
    return text[:at] + digit + text[at + 1:]


def with_a_mask_digit(password):
    """A sealed line of password that has a triple below 100, whose first digit is a mask digit."""
    for seed in range(100):
        line = pwscramble.encode(password, seed=seed)
        if any(line[at] in "3456789" for at in range(0, len(line), 3)):
            return line
    raise AssertionError("no line with a mask digit")


def mask_changed(line):
    """line with the first mask digit (3 to 9) replaced by another: it decodes as before, and
    its seal no longer holds."""
    at = next(at for at in range(0, len(line), 3) if line[at] in "3456789")
    return damaged(line, at, "3456789"["3456789".index(line[at]) - 1])


GOOD = pwscramble.encode(b"okay.", seed=3)
NOT_ENCODED = [
    pytest.param("", id="empty"),
    pytest.param("\n", id="line end alone"),
    pytest.param(damaged(GOOD, 10, "x"), id="letter among the digits"),
    pytest.param(damaged(GOOD, 10, " "), id="blank among the digits"),
    pytest.param(GOOD[:-1], id="a digit short"),
    pytest.param("000" + "005" + "000" * 2 + "000", id="length beyond the body"),
    pytest.param("000" * 259, id="too many triples"),
    pytest.param("١٢٣" * 3, id="digits of another script"),
]


@pytest.mark.parametrize("line", NOT_ENCODED)
def test_not_encoded(line):
    for argument in (line, line.encode()):
        with pytest.raises(pwscramble.Error) as raised:
            pwscramble.decode(argument)
        assert raised.value.status == pwscramble.ERROR_NOT_ENCODED
        assert str(raised.value) == "not an encoded password"
        with pytest.raises(pwscramble.Error):
            pwscramble.decode_str(argument)
        assert not pwscramble.is_encoder_form(argument)


@pytest.mark.parametrize("length", [255, 256, 10_000])
def test_too_long(length):
    for password in (b"x" * length, "x" * length, "é" * ((length + 1) // 2)):
        for seed in (None, 1):
            with pytest.raises(pwscramble.Error) as raised:
                pwscramble.encode(password, seed=seed)
            assert raised.value.status == pwscramble.ERROR_TOO_LONG
            assert str(raised.value) == "password longer than 254 bytes"


def test_error_is_a_value_error():
    assert issubclass(pwscramble.Error, ValueError)
    assert pwscramble.Error.__module__ == "pwscramble"
    with pytest.raises(ValueError):
        pwscramble.decode("1")
    # Every Error has a status, None where the library gave none.
    assert pwscramble.Error("x").status is None
    assert pwscramble.Error().status is None


# Each call fails on a password that holds "hunter" and "zebra" around a byte that is not text.
SECRET = b"hunter\xe9zebra"
HIDDEN = [b"hunter", b"zebra", b"\xe9", b"xe9", b"position", "é".encode()]
NOT_UTF8 = "hunter\udce9zebra"
FAILING_ON_A_SECRET = [
    pytest.param(lambda: pwscramble.decode_str(pwscramble.encode(SECRET)), None,
                 "the decoded password is not valid utf-8", id="utf-8"),
    pytest.param(lambda: pwscramble.decode_str(pwscramble.encode(SECRET), "ascii"), None,
                 "the decoded password is not valid ascii", id="ascii"),
    pytest.param(lambda: pwscramble.decode_str(pwscramble.encode(SECRET), encoding="utf-32"),
                 None, "the decoded password is not valid utf-32", id="utf-32"),
    pytest.param(lambda: pwscramble.decode_str(pwscramble.encode(SECRET), encoding="euc_jp"),
                 None, "the decoded password is not valid euc_jp", id="codec of the registry"),
    pytest.param(lambda: pwscramble.encode(NOT_UTF8), None,
                 "encode() argument 'password' has no UTF-8 form", id="password without UTF-8"),
    pytest.param(lambda: pwscramble.decode(NOT_UTF8), pwscramble.ERROR_NOT_ENCODED,
                 "not an encoded password", id="line without UTF-8"),
    pytest.param(lambda: pwscramble.decode_str(NOT_UTF8), pwscramble.ERROR_NOT_ENCODED,
                 "not an encoded password", id="decode_str line without UTF-8"),
    pytest.param(lambda: pwscramble.decode(mask_changed(with_a_mask_digit(SECRET)), sealed=True),
                 pwscramble.ERROR_NOT_SEALED, "damaged or not sealed", id="seal that fails"),
    pytest.param(lambda: pwscramble.decode_str(mask_changed(with_a_mask_digit(SECRET)),
                                               sealed=True),
                 pwscramble.ERROR_NOT_SEALED, "damaged or not sealed", id="decode_str seal"),
]


def assert_hides(error, hidden):
    """No part of hidden shows in the exception: its text, arguments, attributes or cause, and
    its traceback has this file's frames alone, none of a codec's."""
    assert error.__cause__ is None and error.__context__ is None
    frame = error.__traceback__
    while frame is not None:
        assert frame.tb_frame.f_code.co_filename == __file__
        frame = frame.tb_next
    shown = [repr(error)]
    for name in dir(error):
        value = getattr(error, name)
        shown.append(repr(value))
        if isinstance(value, (bytes, bytearray, memoryview)):
            shown.append(bytes(value))
    for text in shown:
        data = text if isinstance(text, bytes) else text.encode("utf-8", "backslashreplace")
        # A method's repr names the object's address, whose hex digits can hold six decimal ones
        # of a line by chance; an address is nothing the error carries.
        if not isinstance(text, bytes):
            data = re.sub(rb" at 0x[0-9a-f]+>", b">", data)
        assert not [part for part in hidden if part in data], text


@pytest.mark.parametrize("call, status, message", FAILING_ON_A_SECRET)
def test_no_part_of_a_password_in_an_exception(call, status, message):
    with pytest.raises(pwscramble.Error) as raised:
        call()
    error = raised.value
    assert (error.status, str(error), error.args) == (status, message, (message,))
    assert_hides(error, HIDDEN)


def test_a_line_without_utf8_form_is_not_in_the_encoders_form():
    assert pwscramble.is_encoder_form(NOT_UTF8) is False


WRONG_TYPES = [None, 12, 1.5, ["1"], object()]


@pytest.mark.parametrize("argument", WRONG_TYPES, ids=[type(a).__name__ for a in WRONG_TYPES])
@pytest.mark.parametrize("function", ["encode", "decode", "decode_str", "is_encoder_form",
                                      "is_sealed"])
def test_wrong_argument_types(function, argument):
    with pytest.raises(TypeError, match=function):
        getattr(pwscramble, function)(argument)


@pytest.mark.parametrize("call", [
    lambda: pwscramble.encode(b"x", seed="1"),
    lambda: pwscramble.encode(b"x", seed=1.0),
    lambda: pwscramble.encode(b"x", 1),
    lambda: pwscramble.encode(),
    lambda: pwscramble.decode_str(GOOD, encoding=None),
    lambda: pwscramble.decode(GOOD, GOOD),
], ids=["seed str", "seed float", "seed by position", "no password", "encoding None",
        "two lines"])
def test_wrong_arguments(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("seed, error", [
    (-1, OverflowError), (-2**64, OverflowError), (2**64, OverflowError), (2**200, OverflowError),
    ("1", TypeError), (1.0, TypeError),
])
def test_seed_out_of_range(seed, error):
    with pytest.raises(error, match="'seed'"):
        pwscramble.encode(b"x", seed=seed)


# A keyword is found by its text when it is not the interned name, as in a dict made at run time.
SEED = "".join(["se", "ed"])
BY_NAME = [
    pytest.param(lambda: pwscramble.encode(password=b"x", seed=1), pwscramble.encode(b"x", seed=1),
                 id="password by name"),
    pytest.param(lambda: pwscramble.encode(b"x", **{SEED: 1}), pwscramble.encode(b"x", seed=1),
                 id="keyword made at run time"),
    pytest.param(lambda: pwscramble.encode(b"x", seed=None) != pwscramble.encode(b"x", seed=None),
                 True, id="seed None"),
    pytest.param(lambda: pwscramble.decode_str(line=GOOD, encoding="ascii"), "okay.",
                 id="decode_str by name"),
    pytest.param(lambda: pwscramble.decode_str(GOOD, "latin-1"), "okay.",
                 id="encoding by position"),
    pytest.param(lambda: pwscramble.decode_str(GOOD, **{"".join(["encod", "ing"]): "ascii"}),
                 "okay.", id="encoding made at run time"),
]


@pytest.mark.parametrize("call, expected", BY_NAME)
def test_arguments_by_name(call, expected):
    assert call() == expected


@pytest.mark.parametrize("call, words", [
    (lambda: pwscramble.encode(b"x", salt=1), "unexpected keyword argument 'salt'"),
    (lambda: pwscramble.encode(b"x", password=b"x"), "multiple values for argument 'password'"),
    (lambda: pwscramble.encode(seed=1), "missing required argument 'password'"),
    (lambda: pwscramble.decode_str(GOOD, "ascii", "x"), "at most 2 positional arguments"),
    (lambda: pwscramble.decode_str(GOOD, "ascii", encoding="ascii"),
     "multiple values for argument 'encoding'"),
    (lambda: pwscramble.decode_str(encoding="ascii"), "missing required argument 'line'"),
    (lambda: pwscramble.decode_str(GOOD, encoding="a\0b"), "null character"),
], ids=["unknown keyword", "password twice", "no password", "three arguments", "encoding twice",
        "no line", "encoding with a zero"])
def test_argument_errors_name_the_argument(call, words):
    with pytest.raises((TypeError, ValueError), match=words):
        call()


def test_seed_gives_the_same_text_twice():
    password = b"correct horse battery staple"
    assert pwscramble.encode(password, seed=42) == pwscramble.encode(password, seed=42)
    assert pwscramble.encode(password, seed=42) == pwscramble.encode(password.decode(), seed=42)
    assert pwscramble.encode(password, seed=42) != pwscramble.encode(password, seed=43)


def test_unseeded_encodings_differ_by_their_salts():
    # The mask digits of a sealed line follow from its values, so two encodings of one password
    # are the same text exactly when both salts are: about 7.6 pairs among 1,000 encodings. More
    # than 950 distinct pairs of salts shows salts that vary, which stuck ones would not.
    def value(triple):
        return int(triple) if triple[0] in "12" else int(triple[1:])

    password = b"0123456789abcdefghijklmnopqrstuv"
    by_salts = {}
    for _ in range(1000):
        text = pwscramble.encode(password)
        by_salts.setdefault((value(text[:3]), value(text[-3:])), set()).add(text)
    assert all(len(texts) == 1 for texts in by_salts.values())
    assert len(by_salts) > 950


FORMS = [
    pytest.param(GOOD, True, id="encoder's line"),
    pytest.param(pwscramble.encode(b""), True, id="empty password"),
    pytest.param("000000000", False, id="zero hundreds digits, which decode"),
    pytest.param(damaged(GOOD, 3, "0"), False, id="one triple with a zero hundreds digit"),
    pytest.param("299" + GOOD[3:], False, id="value above 255"),
    pytest.param(GOOD[:-3], False, id="a triple short"),
    pytest.param(" " + GOOD, False, id="blank before the digits"),
    pytest.param(GOOD + "\n", True, id="LF"),
    pytest.param(GOOD + "\r\n", True, id="CR LF"),
    pytest.param(GOOD + "\n\n", False, id="two LFs"),
    pytest.param("", False, id="empty"),
]


@pytest.mark.parametrize("line, form", FORMS)
def test_is_encoder_form(line, form):
    assert pwscramble.is_encoder_form(line) is form
    assert pwscramble.is_encoder_form(line.encode()) is form
    if form:
        pwscramble.decode(line)


def test_version():
    major, minor, patch = pwscramble.__version__.split(".")
    assert major == "2" and minor.isdigit() and patch.isdigit()


def test_functions_show_their_signatures_to_inspect():
    signatures = {
        "encode": "(password, *, seed=None)",
        "decode": "(line, /, *, sealed=False)",
        "decode_str": "(line, encoding='utf-8', *, sealed=False)",
        "is_encoder_form": "(line, /)",
        "is_sealed": "(line, /)",
        "read_stored": "(path, *, sealed=False)",
        "read_stored_str": "(path, encoding='utf-8', *, sealed=False)",
    }
    for name, signature in signatures.items():
        function = getattr(pwscramble, name)
        assert str(inspect.signature(function)) == signature


def test_each_module_object_has_its_own_error_type():
    # The module keeps its state in the module object: a second one, as a second interpreter
    # would make, raises its own Error.
    found = importlib.util.find_spec("pwscramble")
    other = importlib.util.module_from_spec(found)
    found.loader.exec_module(other)
    assert other is not pwscramble and other.Error is not pwscramble.Error
    with pytest.raises(other.Error) as raised:
        other.decode("1")
    assert not isinstance(raised.value, pwscramble.Error)
    assert other.decode(GOOD) == b"okay."


def test_threads():
    # Every thread's round trips come back whole while the others run theirs.
    failures = []

    def work(index):
        password = bytes([index]) * (index + 1)
        for seed in range(200):
            if pwscramble.decode(pwscramble.encode(password, seed=seed)) != password:
                failures.append(index)
            if pwscramble.decode(pwscramble.encode(password)) != password:
                failures.append(index)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


SEALED = with_a_mask_digit(b"correct horse")
UNSEALED = mask_changed(SEALED)
SEALS = [
    pytest.param(SEALED, True, id="encoder's line"),
    pytest.param(SEALED + "\n", True, id="LF"),
    pytest.param(SEALED + "\r\n", True, id="CR LF"),
    pytest.param(pwscramble.encode(b""), True, id="empty password"),
    pytest.param(UNSEALED, False, id="a mask digit changed"),
    pytest.param(SEALED + "\n\n", False, id="two LFs"),
    pytest.param("000000000", False, id="not in the encoder's form"),
    pytest.param("", False, id="empty"),
    pytest.param(NOT_UTF8, False, id="no UTF-8 form"),
]


@pytest.mark.parametrize("line, sealed", SEALS)
def test_is_sealed(line, sealed):
    assert pwscramble.is_sealed(line) is sealed
    if line != NOT_UTF8:
        assert pwscramble.is_sealed(line.encode()) is sealed
        assert pwscramble.is_sealed(bytearray(line.encode())) is sealed


def test_sealed_refuses_a_line_whose_seal_does_not_hold():
    # The changed mask digit is one that every decoder ignores: only sealed=True sees it.
    assert pwscramble.decode(UNSEALED) == b"correct horse"
    assert pwscramble.decode_str(UNSEALED, "ascii", sealed=False) == "correct horse"
    for call in (lambda: pwscramble.decode(UNSEALED, sealed=True),
                 lambda: pwscramble.decode(UNSEALED.encode(), sealed=1),
                 lambda: pwscramble.decode_str(UNSEALED, sealed=True),
                 lambda: pwscramble.decode_str(line=UNSEALED, encoding="ascii", sealed=True)):
        with pytest.raises(pwscramble.Error) as raised:
            call()
        assert raised.value.status == pwscramble.ERROR_NOT_SEALED
        assert str(raised.value) == "damaged or not sealed"
    assert pwscramble.decode(SEALED, sealed=True) == b"correct horse"
    assert pwscramble.decode_str(SEALED + "\r\n", sealed=True) == "correct horse"
    # A line that does not decode is refused as such, sealed or not.
    with pytest.raises(pwscramble.Error) as raised:
        pwscramble.decode("1", sealed=True)
    assert raised.value.status == pwscramble.ERROR_NOT_ENCODED


@pytest.mark.parametrize("call, words", [
    (lambda: pwscramble.decode(line=GOOD), "unexpected keyword argument 'line'"),
    (lambda: pwscramble.decode(GOOD, True), "at most 1 positional argument"),
    (lambda: pwscramble.decode(GOOD, seal=True), "unexpected keyword argument 'seal'"),
    (lambda: pwscramble.decode_str(GOOD, "ascii", True), "at most 2 positional arguments"),
    (lambda: pwscramble.read_stored("x", True), "at most 1 positional argument"),
    (lambda: pwscramble.read_stored(sealed=True), "missing required argument 'path'"),
    (lambda: pwscramble.read_stored_str("x", "ascii", "y"), "at most 2 positional arguments"),
    (lambda: pwscramble.read_stored(12), "str, bytes or os.PathLike"),
    (lambda: pwscramble.read_stored(None), "str, bytes or os.PathLike"),
    (lambda: pwscramble.read_stored_str("x", encoding=1), "'encoding' must be str"),
], ids=["line by name", "sealed by position", "unknown keyword", "decode_str sealed by position",
        "read_stored sealed by position", "no path", "three arguments", "path int", "path None",
        "encoding int"])
def test_sealed_and_stored_argument_errors(call, words):
    with pytest.raises(TypeError, match=words):
        call()


# The shapes of a stored file and the verdict of every reader of one, shared with the programs'
# tests: name, the file's bytes, OK or the status's name, the line found or at fault.
STORED_FILES = pathlib.Path(__file__).resolve().parents[2] / "tests/support/stored_files.txt"
PASSWORD = b"correct horse"
LINE = pwscramble.encode(PASSWORD)


def unescaped(field):
    escapes = {"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\"}
    parts = re.split(r"(\\x[0-9A-Fa-f]{2}|\\[nrt\\])", field.replace("{LINE}", LINE))
    return b"".join(bytes([int(part[2:], 16)]) if part.startswith("\\x")
                    else escapes[part[1]] if part.startswith("\\") and len(part) == 2
                    else part.encode() for part in parts)


def stored_cases():
    cases = []
    for text in STORED_FILES.read_text(encoding="utf-8").splitlines():
        if text.startswith("#") or not text:
            continue
        name, file, verdict, line = text.split("\t")
        cases.append(pytest.param(unescaped(file), verdict, int(line), id=name))
    return cases


def stored(tmp_path, data, mode=0o600, name="stored.txt"):
    path = tmp_path / name
    path.write_bytes(data)
    os.chmod(path, mode)
    return path


def test_the_table_of_stored_files_is_read_whole():
    cases = stored_cases()
    assert len(cases) >= 18
    assert unescaped("\\xEF\\xBB\\xBF{LINE}\\r\\n \\t\\\\") == (
        b"\xef\xbb\xbf" + LINE.encode() + b"\r\n \t\\")
    assert {case.values[1] for case in cases} >= {"OK", "ERROR_BLANK_BEFORE", "ERROR_NO_LINE",
                                                  "ERROR_SELF_TEST_LINE", "ERROR_COMMENT_LINE"}


# The password, its encoded line and any six of the line's digits in a row.
HIDDEN_IN_A_FILE = [b"correct", b"horse", LINE.encode()] + [
    LINE[at:at + 6].encode() for at in range(0, len(LINE) - 5, 3)]


@pytest.mark.parametrize("data, verdict, line", stored_cases())
def test_stored_files(tmp_path, data, verdict, line):
    path = stored(tmp_path, data)
    if verdict == "OK":
        for argument in (path, str(path), os.fsencode(path)):
            assert pwscramble.read_stored(argument) == PASSWORD
            assert pwscramble.read_stored(argument, sealed=True) == PASSWORD
        assert pwscramble.read_stored_str(path) == "correct horse"
        assert pwscramble.read_stored_str(path, "ascii", sealed=True) == "correct horse"
        return
    status = getattr(pwscramble, verdict)
    for call in (lambda: pwscramble.read_stored(path), lambda: pwscramble.read_stored(
            os.fsencode(path), sealed=True), lambda: pwscramble.read_stored_str(path)):
        with pytest.raises(pwscramble.Error) as raised:
            call()
        error = raised.value
        assert error.status == status
        where = f"{path}:{line}: " if line else f"{path}: "
        assert str(error).startswith(where) and error.args == (str(error),)
        # The rest is the library's message, the same as for the status in a decode.
        assert len(str(error)) > len(where) + 10
        assert_hides(error, HIDDEN_IN_A_FILE)


STORED_MESSAGES = [
    pytest.param(b"\n" + LINE.encode(), "1: a blank line before an encoded line: blank lines may only come at the end",
                 id="blank line before"),
    pytest.param(b"", " no encoded line", id="empty"),
    pytest.param(LINE.encode() + b"\ntesting: ok\n",
                 "2: pwscramble's self-test line, which is no encoded password: "
                 "the encoded line is the one before it",
                 id="self-test line"),
    pytest.param(b"123\n", "1: not an encoded password", id="not encoded"),
    pytest.param(b"\xef\xbb\xbf" + UNSEALED.encode() + b"\r\n", "1: damaged or not sealed",
                 id="not sealed"),
]


@pytest.mark.parametrize("data, message", STORED_MESSAGES)
def test_stored_messages_are_the_librarys(tmp_path, data, message):
    # The library's message of the status, whole, after the path and the line.
    path = stored(tmp_path, data)
    with pytest.raises(pwscramble.Error) as raised:
        pwscramble.read_stored(path, sealed=True)
    assert str(raised.value) == f"{path}:{message}"


def test_a_stored_line_that_does_not_decode_or_is_not_sealed(tmp_path):
    cases = [(b"123\n", False, "ERROR_NOT_ENCODED"), (b"123\n", True, "ERROR_NOT_ENCODED"),
             (UNSEALED.encode() + b"\n", True, "ERROR_NOT_SEALED")]
    for data, sealed, verdict in cases:
        path = stored(tmp_path, data)
        with pytest.raises(pwscramble.Error) as raised:
            pwscramble.read_stored(path, sealed=sealed)
        assert raised.value.status == getattr(pwscramble, verdict)
        assert str(raised.value).startswith(f"{path}:1: ")
    assert pwscramble.read_stored(stored(tmp_path, UNSEALED.encode())) == PASSWORD


def test_stored_files_end_at_4096_bytes(tmp_path):
    # The line and blank lines up to the most bytes a stored file may have pass; one byte more
    # is refused, as a file that never ends is, at once.
    most = LINE.encode() + b"\n" * (4096 - len(LINE))
    assert pwscramble.read_stored(stored(tmp_path, most)) == PASSWORD
    for path in (stored(tmp_path, most + b"\n"), "/dev/zero"):
        with pytest.raises(pwscramble.Error) as raised:
            pwscramble.read_stored(path)
        assert raised.value.status == pwscramble.ERROR_FILE_TOO_LARGE
        assert str(raised.value) == (
            f"{path}: larger than any file that stores a password (4096 bytes)")


def test_stored_file_errors_of_the_system_are_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        pwscramble.read_stored(tmp_path / "missing")
    assert raised.value.filename == tmp_path / "missing"
    with pytest.raises(IsADirectoryError):
        pwscramble.read_stored_str(str(tmp_path))
    with pytest.raises(ValueError, match="null"):
        pwscramble.read_stored("a\0b")


def test_a_fifo_is_read_when_its_writer_comes(tmp_path):
    # read_stored waits for the writer without holding the GIL, so this thread can be the writer.
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo, 0o600)
    results = []
    reader = threading.Thread(target=lambda: results.append(pwscramble.read_stored(fifo)))
    reader.start()
    with open(fifo, "wb") as writer:
        writer.write(LINE.encode() + b"\n")
    reader.join()
    assert results == [PASSWORD]


PERMISSIONS = [
    pytest.param(0o600, False, id="0600"),
    pytest.param(0o640, False, id="0640"),
    pytest.param(0o400, False, id="0400"),
    pytest.param(0o644, True, id="0644"),
    pytest.param(0o666, True, id="0666"),
    pytest.param(0o620, True, id="0620"),
    pytest.param(0o604, True, id="0604"),
]


@pytest.mark.parametrize("mode, warned", PERMISSIONS)
def test_permission_warning(tmp_path, recwarn, mode, warned):
    path = stored(tmp_path, LINE.encode() + b"\n", mode)
    assert pwscramble.read_stored(path) == PASSWORD
    assert pwscramble.read_stored_str(path) == "correct horse"
    if not warned:
        assert len(recwarn) == 0
        return
    assert len(recwarn) == 2
    for warning in recwarn:
        assert warning.category is pwscramble.PermissionWarning
        assert issubclass(warning.category, UserWarning)
        assert warning.filename == __file__
        assert str(warning.message) == (
            f"{path}: a stored password that others can read or anyone but its owner can write "
            f"(mode {mode:04o}): chmod o-rwx,g-w {path}")


def test_permission_warning_names_the_path_as_a_shell_reads_it(tmp_path):
    path = stored(tmp_path, LINE.encode(), 0o644, name="it's stored")
    with pytest.warns(pwscramble.PermissionWarning) as raised:
        pwscramble.read_stored(path)
    assert str(raised[0].message).endswith(f"chmod o-rwx,g-w '{tmp_path}/it'\"'\"'s stored'")


def test_permission_warning_as_an_error(tmp_path):
    # Where warnings are errors, the warning is raised and nothing of the file is read.
    path = stored(tmp_path, LINE.encode(), 0o666)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(pwscramble.PermissionWarning):
            pwscramble.read_stored(path)


def test_the_permission_warning_is_not_for_other_files(recwarn):
    # /dev/zero is no regular file: it is refused for its size, without a warning.
    with pytest.raises(pwscramble.Error):
        pwscramble.read_stored("/dev/zero")
    assert len(recwarn) == 0
