# SPDX-License-Identifier: MIT
# What a call of the Python module costs: nanoseconds a call of encode, decode and
# is_encoder_form, the best of five runs, on one thread and spread over 2 and 4 threads, which
# shows whether the calls would gain from releasing the GIL (they hold it).
#
#   PYTHONPATH=build/release/python /usr/bin/python3 bench/python_calls.py
import threading
import time

import pwscramble

CALLS = 200_000
PASSWORD = bytes(range(254))
LINE = pwscramble.encode(PASSWORD)
SHORT = pwscramble.encode(b"x")
CASES = [
    ("encode, 254 bytes", lambda: pwscramble.encode(PASSWORD)),
    ("encode, 254 bytes, seed", lambda: pwscramble.encode(PASSWORD, seed=1)),
    ("encode, 1 byte", lambda: pwscramble.encode(b"x")),
    ("decode, 771 digits", lambda: pwscramble.decode(LINE)),
    ("decode, 12 digits", lambda: pwscramble.decode(SHORT)),
    ("is_encoder_form, 771 digits", lambda: pwscramble.is_encoder_form(LINE)),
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


print(f"pwscramble {pwscramble.__version__}, ns a call (all threads' calls together)")
print(f"{'':30}{'1 thread':>10}{'2 threads':>10}{'4 threads':>10}")
for name, call in CASES:
    print(f"{name:30}" + "".join(f"{nanoseconds_a_call(call, n):>10.0f}" for n in (1, 2, 4)))
