#!/bin/sh
# SPDX-License-Identifier: MIT
# How long the password stays readable in /proc/PID/cmdline while pwscramble starts: a C reader
# (bench/exposure_probe.c, compiled here) forks the tool and polls the file from that moment on
# until the argument shows as 'x's.
# Usage: bench/exposure.sh [PWSCRAMBLE] [RUNS]
set -eu
tool=${1:-build/release/bin/pwscramble}
runs=${2:-300}
[ -x "$tool" ] || { echo "exposure.sh: $tool is missing; build it first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
${CC:-cc} -O2 -o "$work/exposure_probe" "$(dirname "$0")/exposure_probe.c"
"$work/exposure_probe" "$tool" "$runs"
