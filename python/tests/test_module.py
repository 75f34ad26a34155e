# SPDX-License-Identifier: MIT
# The module's interface: round trips, line ends, errors with the library's status and message,
# argument types, seeds, and the encoder's form.
import importlib.util
import inspect
import sys
import threading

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
]


@pytest.mark.parametrize("call, status, message", FAILING_ON_A_SECRET)
def test_no_part_of_a_password_in_an_exception(call, status, message):
    with pytest.raises(pwscramble.Error) as raised:
        call()
    error = raised.value
    assert (error.status, str(error), error.args) == (status, message, (message,))
    assert error.__cause__ is None and error.__context__ is None
    # The traceback has this file's frames alone, none of a codec's.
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
        assert not [part for part in HIDDEN if part in data], text


def test_a_line_without_utf8_form_is_not_in_the_encoders_form():
    assert pwscramble.is_encoder_form(NOT_UTF8) is False


WRONG_TYPES = [None, 12, 1.5, ["1"], object()]


@pytest.mark.parametrize("argument", WRONG_TYPES, ids=[type(a).__name__ for a in WRONG_TYPES])
@pytest.mark.parametrize("function", ["encode", "decode", "decode_str", "is_encoder_form"])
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


def test_docstrings_warn_that_python_cannot_clear_a_password():
    assert "cannot clear" in pwscramble.__doc__
    assert "not encryption" in pwscramble.__doc__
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
        assert len(function.__doc__) > 100
    assert "for tests" in pwscramble.encode.__doc__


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
