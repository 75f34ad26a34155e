# SPDX-License-Identifier: MIT
# The module and the built programs agree: lines that pwscramble-encode writes decode in Python,
# and lines that Python encodes decode with pwscramble-decode. PWSCRAMBLE_ENCODE and
# PWSCRAMBLE_DECODE name the programs.
import os
import subprocess

import pwscramble

# Passwords a line of a file can hold: neither empty, nor with a line feed, nor ending in CR.
PASSWORDS = [
    b"x",
    b"correct horse battery staple",
    b" \tblanks and a tab ",
    b"\0zero\0bytes",
    bytes(range(128, 256)) + bytes(range(14, 128)) + b"\x01\x02\x03\r\x0b\x0c" + b"!" * 6,
    "pässwörd ✓".encode("utf-8"),
]


def run(program, *arguments, stdin=b""):
    return subprocess.run([os.environ[program], *arguments], input=stdin, capture_output=True,
                          check=True, timeout=60)


def test_lines_of_pwscramble_encode_decode_in_python(tmp_path):
    assert len(PASSWORDS[4]) == 254
    passwords = tmp_path / "passwords"
    passwords.write_bytes(b"".join(p + b"\n" for p in PASSWORDS))
    result = run("PWSCRAMBLE_ENCODE", str(passwords))
    assert result.stderr == b""
    lines = result.stdout.split(b"\n")
    assert lines.pop() == b""
    assert len(lines) == len(PASSWORDS)
    for line, password in zip(lines, PASSWORDS):
        assert pwscramble.is_encoder_form(line)
        assert pwscramble.decode(line) == password
        assert pwscramble.decode(line + b"\n") == password


def test_lines_encoded_in_python_decode_with_pwscramble_decode():
    lines = [pwscramble.encode(p) for p in PASSWORDS]
    lines += [pwscramble.encode(p, seed=i) for i, p in enumerate(PASSWORDS)]
    # Stored as files have them: LF, CR LF, and a last line without a line end.
    stdin = "\n".join(lines[:3]) + "\r\n" + "\n".join(lines[3:])
    result = run("PWSCRAMBLE_DECODE", stdin=stdin.encode("ascii"))
    assert result.stderr == b""
    assert result.stdout == b"".join(p + b"\n" for p in PASSWORDS * 2)
    # --check writes no password, only whether each line is sealed.
    checked = run("PWSCRAMBLE_DECODE", "--check", stdin=stdin.encode("ascii")).stdout
    assert checked == b"".join(b"stdin:%d: sealed\n" % n for n in range(1, len(lines) + 1))
