#!/bin/sh
# How long the password stays readable in /proc/PID/cmdline while pwscramble starts: a reader
# polls the file from the moment the program is started until the argument shows as 'x's.
# Usage: bench/exposure.sh [PWSCRAMBLE] [RUNS]
set -eu
tool=${1:-build/release/bin/pwscramble}
runs=${2:-300}
exec python3 - "$tool" "$runs" <<'PY'
import subprocess, sys, time
tool, runs = sys.argv[1], int(sys.argv[2])
password = b"correct-horse-battery"
seen, spans, lengths = 0, [], set()
for _ in range(runs):
    child = subprocess.Popen([tool, password.decode()], stdout=subprocess.DEVNULL)
    path = "/proc/%d/cmdline" % child.pid
    first = last = None
    while True:
        try:
            with open(path, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            break
        if len(args) < 2:
            break
        now = time.perf_counter()
        if args[1] == password:
            first = first or now
            last = now
        elif first is not None or set(args[1]) == {ord("x")}:
            lengths.add(len(args[1]))
            break
    child.wait()
    if first is not None:
        seen += 1
        spans.append(last - first)
spans.sort()
print("password seen in %d of %d runs" % (seen, runs))
if spans:
    print("seen for: median %.3f ms, longest %.3f ms" % (spans[len(spans) // 2] * 1e3, spans[-1] * 1e3))
print("wiped argument lengths:", sorted(lengths), "password length:", len(password))
PY
