# SPDX-License-Identifier: MIT
# Types of the pwscramble module, which is a C extension.
from os import PathLike
from typing import Final

# A str is taken as its UTF-8 bytes; any other argument is a contiguous bytes-like object.
_Text = str | bytes | bytearray | memoryview
# A path as open() takes it.
_Path = str | bytes | PathLike[str] | PathLike[bytes]

__version__: Final[str]

PASSWORD_MAX: Final[int]
ENCODED_LENGTH_MAX: Final[int]
TEXT_MAX: Final[int]
DECODED_MAX: Final[int]

OK: Final[int]
ERROR_NULL: Final[int]
ERROR_TOO_LONG: Final[int]
ERROR_BUFFER_TOO_SMALL: Final[int]
ERROR_NOT_ENCODED: Final[int]
ERROR_RANDOM: Final[int]
ERROR_NO_LINE: Final[int]
ERROR_SECOND_LINE: Final[int]
ERROR_SELF_TEST_LINE: Final[int]
ERROR_BLANK_IN_LINE: Final[int]
ERROR_BLANK_BEFORE: Final[int]
ERROR_COMMENT_LINE: Final[int]
ERROR_FILE_TOO_LARGE: Final[int]
ERROR_NOT_SEALED: Final[int]

# status is one of the ERROR_ constants for a failure of the library, None for one of the
# module's own (decode_str's password that is not text in its encoding, a str password without a
# UTF-8 form) and for an Error made by other code. No Error holds any part of a password.
class Error(ValueError):
    status: int | None

# read_stored's warning of a stored file that others can read or anyone but its owner can write.
class PermissionWarning(UserWarning): ...

def encode(password: _Text, *, seed: int | None = None) -> str: ...
def decode(line: _Text, /, *, sealed: bool = False) -> bytes: ...
def decode_str(line: _Text, encoding: str = "utf-8", *, sealed: bool = False) -> str: ...
def is_encoder_form(line: _Text, /) -> bool: ...
def is_sealed(line: _Text, /) -> bool: ...
def read_stored(path: _Path, *, sealed: bool = False) -> bytes: ...
def read_stored_str(path: _Path, encoding: str = "utf-8", *, sealed: bool = False) -> str: ...
