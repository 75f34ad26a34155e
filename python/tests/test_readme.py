# SPDX-License-Identifier: MIT
# The README's Python example works as shown: run in a directory with a stored line in
# stored.txt (mode 600), it logs in with the password, through a stand-in for the mail server.
import os
import pathlib
import re
import smtplib

import pwscramble

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def test_readme_example(tmp_path, monkeypatch):
    section = README.read_text(encoding="utf-8").split("\n## Python\n", 1)[1]
    example = re.search(r"\n```python\n(.*?)\n```\n", section, re.S).group(1)
    stored = tmp_path / "stored.txt"
    stored.write_text(pwscramble.encode("correct horse") + "\n")
    os.chmod(stored, 0o600)
    logins = []

    class Server:
        def __init__(self, host):
            self.host = host

        def login(self, user, password):
            logins.append((self.host, user, password))

    monkeypatch.setattr(smtplib, "SMTP_SSL", Server)
    monkeypatch.chdir(tmp_path)
    exec(compile(example, str(README), "exec"), {})
    assert logins == [("mail.example.org", "backup", "correct horse")]
