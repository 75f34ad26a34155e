# SPDX-License-Identifier: MIT
# What a call of the Python module costs: nanoseconds a call of encode, decode (with and without
# sealed=True), is_encoder_form, is_sealed and read_stored of a file in /dev/shm or the temporary
# folder, the best of five runs, on one thread and spread over 2 and 4 threads, which
# shows whether the calls would gain from releasing the GIL (they hold it). Then the calls beside
# binascii's base64 of the same sizes, as ratios: encode with a seed against b2a_base64 of the
# same bytes, decode and is_encoder_form against a2b_base64 of a base64 line no longer than the
# encoded line, each the least of several runs of a timeit loop, which adds almost nothing to a
# call. It times the module that PYTHONPATH finds, and prints its path:
#
#   PYTHONPATH=build/release/python taskset -c 14 /usr/bin/python3 bench/python_calls.py
import binascii
import os
import tempfile
import threading
import time
import timeit

import pwscramble

CALLS = 200_000
PASSWORD = bytes(range(254))
LINE = pwscramble.encode(PASSWORD)
SHORT = pwscramble.encode(b"x")
STORED = tempfile.NamedTemporaryFile(
    dir="/dev/shm" if os.path.isdir("/dev/shm") else None, suffix=".txt")
STORED.write(pwscramble.encode(b"correct horse").encode() + b"\n")
STORED.flush()
CASES = [
    ("encode, 254 bytes", lambda: pwscramble.encode(PASSWORD)),
    ("encode, 254 bytes, seed", lambda: pwscramble.encode(PASSWORD, seed=1)),
    ("encode, 1 byte", lambda: pwscramble.encode(b"x")),
    ("decode, 771 digits", lambda: pwscramble.decode(LINE)),
    ("decode, 12 digits", lambda: pwscramble.decode(SHORT)),
    ("decode, 771 digits, sealed", lambda: pwscramble.decode(LINE, sealed=True)),
    ("is_encoder_form, 771 digits", lambda: pwscramble.is_encoder_form(LINE)),
    ("is_sealed, 771 digits", lambda: pwscramble.is_sealed(LINE)),
    ("read_stored, 48 digits", lambda: pwscramble.read_stored(STORED.name)),
]


def nanoseconds_a_call(call, threads):
    def work():
        for _ in range(CALLS // threads):
            call()

    best = float("inf")
    for _ in range(5):
        workers = [threading.Thread(target=work) for _ in range(threads)]
        start = time.perf_counter()
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        best = min(best, time.perf_counter() - start)
    return best / CALLS * 1e9


def base64_line(digits):
    # b2a_base64 writes 4 characters for every 3 bytes and a line feed: the longest such line
    # of at most digits characters.
    return binascii.b2a_base64(bytes(range(256))[:(digits - 1) // 4 * 3])


def timed(statement, names):
    # The two sides of a ratio run in turn, several times, so that a busy moment of a shared
    # machine weighs on both; the least time of each is kept.
    timer = timeit.Timer(statement, globals=names)
    return min(timer.repeat(repeat=1, number=CALLS)) / CALLS * 1e9


def ratios(length):
    password = bytes(range(length))
    line = pwscramble.encode(password, seed=1)
    names = {
        "pwscramble": pwscramble,
        "binascii": binascii,
        "password": password,
        "line": line,
        "line_bytes": line.encode(),
        "base64": base64_line(len(line)),
    }
    names["base64_str"] = names["base64"].decode()
    pairs = [
        ("encode(seed=1)", "pwscramble.encode(password, seed=1)", "b2a_base64",
         "binascii.b2a_base64(password)"),
        ("decode(str)", "pwscramble.decode(line)", "a2b_base64(str)",
         "binascii.a2b_base64(base64_str)"),
        ("decode(bytes)", "pwscramble.decode(line_bytes)", "a2b_base64(bytes)",
         "binascii.a2b_base64(base64)"),
        ("is_encoder_form(str)", "pwscramble.is_encoder_form(line)", "decode(str)",
         "pwscramble.decode(line)"),
        ("is_encoder_form(bytes)", "pwscramble.is_encoder_form(line_bytes)", "decode(bytes)",
         "pwscramble.decode(line_bytes)"),
    ]
    for name, statement, against, other in pairs:
        best = [float("inf"), float("inf")]
        for _ in range(7):
            best[0] = min(best[0], timed(statement, names))
            best[1] = min(best[1], timed(other, names))
        print(f"{length:>6} bytes  {name:24}{best[0]:>7.0f}  {against:20}{best[1]:>7.0f}"
              f"{best[0] / best[1]:>8.2f}")


print(f"pwscramble {pwscramble.__version__} from {pwscramble.__file__}")
print("ns a call (all threads' calls together)")
print(f"{'':30}{'1 thread':>10}{'2 threads':>10}{'4 threads':>10}")
for name, call in CASES:
    print(f"{name:30}" + "".join(f"{nanoseconds_a_call(call, n):>10.0f}" for n in (1, 2, 4)))
print()
print(f"{'password':>12}  {'call':24}{'ns':>7}  {'against':20}{'ns':>7}{'ratio':>8}")
for length in (16, 254):
    ratios(length)
