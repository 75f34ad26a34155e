#!/bin/sh
# SPDX-License-Identifier: MIT
# Two pwscramble runs started at once: how often they print the same digit line (the salts come
# from the millisecond counter). Usage: bench/same_millisecond.sh [PWSCRAMBLE] [PAIRS]
set -eu
tool=${1:-build/release/bin/pwscramble}
pairs=${2:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
same=0
i=0
while [ "$i" -lt "$pairs" ]; do
  "$tool" correct-horse >"$dir/a" &
  "$tool" correct-horse >"$dir/b" &
  wait
  if [ "$(head -n 1 "$dir/a")" = "$(head -n 1 "$dir/b")" ]; then same=$((same + 1)); fi
  i=$((i + 1))
done
echo "same line in $same of $pairs concurrent pairs"
