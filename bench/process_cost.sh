#!/bin/sh
# SPDX-License-Identifier: MIT
# What one run of pwscramble costs, beside the floor of any process and beside coreutils base64.
#
#   bench/process_cost.sh BUILD_DIR
#
# BUILD_DIR is a configured and built tree (cmake --build BUILD_DIR): it must hold
# bin/pwscramble and bench/empty_main, the do-nothing program linked like pwscramble.
# Instructions are counted with valgrind's callgrind, from the loader's first instruction to the
# exit, because they repeat on a noisy machine where times do not. pwscramble's count moves by a
# few dozen from run to run, as the salts decide how many mask digits are drawn, so the median
# of several runs is shown. The figures are measurements; the script fails only when it cannot
# take them.
set -eu

build=${1:?usage: process_cost.sh BUILD_DIR}
tool=$build/bin/pwscramble
floor=$build/bench/empty_main
runs=5

for program in "$tool" "$floor"; do
  [ -x "$program" ] || { echo "process_cost.sh: $program is missing; build $build first" >&2; exit 2; }
done
for needed in valgrind base64 readelf awk; do
  command -v "$needed" >/dev/null || { echo "process_cost.sh: $needed is not installed" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "process_cost.sh: /usr/bin/time is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 254 printable bytes without blanks (33 to 126), the longest password that survives the round
# trip; base64 reads the same bytes from a file.
password=$(awk 'BEGIN { for (i = 0; i < 254; i++) printf "%c", 33 + (i * 37) % 94 }')
printf '%s' "$password" >"$work/password"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *//p' | tr -d ,
}

# The median of the numbers on standard input, one a line.
median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

repeat() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    "$@"
    i=$((i + 1))
  done
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

repeat instructions "$tool" "$password" >"$work/tool.ir"
tool_ir=$(median <"$work/tool.ir")
tool_range="$(sort -n "$work/tool.ir" | head -n 1) to $(sort -n "$work/tool.ir" | tail -n 1)"
floor_ir=$(instructions "$floor")
base64_ir=$(instructions base64 "$work/password")

echo "Instructions of one run (valgrind --tool=callgrind), password of 254 bytes:"
printf '  %-44s %9s  (median of %s, %s)\n' "pwscramble" "$tool_ir" "$runs" "$tool_range"
printf '  %-44s %9s\n' "do-nothing program of the same linkage" "$floor_ir"
printf '  %-44s %9s\n' "base64 (coreutils) on the same bytes" "$base64_ir"
echo "  pwscramble / do-nothing program:  $(ratio "$tool_ir" "$floor_ir")   (target <= 1.20)"
echo "  pwscramble / base64:              $(ratio "$tool_ir" "$base64_ir")"
echo "  base64 / do-nothing program:      $(ratio "$base64_ir" "$floor_ir")"

# Peak resident memory in KiB. It moves by up to a hundred KiB from run to run (where the loader
# places things decides how many pages are touched), so it is taken over many runs.
peak_rss() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  cat "$work/rss"
}
rss_runs=31
runs_before=$runs
runs=$rss_runs
repeat peak_rss "$tool" "$password" | sort -n >"$work/tool.rss"
repeat peak_rss "$floor" | sort -n >"$work/floor.rss"
runs=$runs_before
tool_rss=$(median <"$work/tool.rss")
floor_rss=$(median <"$work/floor.rss")
tool_rss_min=$(head -n 1 "$work/tool.rss")
floor_rss_min=$(head -n 1 "$work/floor.rss")
echo
echo "Peak resident memory (/usr/bin/time -f %M, $rss_runs runs each):"
printf '  %-44s %6s KiB median, %6s KiB least\n' "pwscramble" "$tool_rss" "$tool_rss_min" \
  "do-nothing program" "$floor_rss" "$floor_rss_min"
echo "  pwscramble / do-nothing program:  $(ratio "$tool_rss" "$floor_rss") median," \
  "$(ratio "$tool_rss_min" "$floor_rss_min") least   (target <= 1.10)"

# The heap: the encoded text's buffer of 3 * (254 + 3) + 1 = 772 bytes should be the only block.
heap=$(valgrind --tool=memcheck "$tool" "$password" 2>&1 >/dev/null |
  sed -n 's/.*total heap usage: *//p')
echo
echo "Heap of one run (valgrind --tool=memcheck): $heap"
echo "  (target: 1 allocs, 1 frees, 772 bytes allocated)"

# What the loader must map and run before main: shared libraries and static constructors.
needed() {
  readelf -dW "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' '
}
constructors() {
  size=$(readelf -SW "$1" | awk '$2 == ".init_array" { print $6 }')
  echo $((0x${size:-0} / 8))
}
echo
echo "Linkage:"
printf '  %-44s %s\n' "pwscramble needs" "$(needed "$tool")"
printf '  %-44s %s\n' "do-nothing program needs" "$(needed "$floor")"
printf '  %-44s %s\n' "pwscramble .init_array entries" "$(constructors "$tool")"
printf '  %-44s %s\n' "do-nothing program .init_array entries" "$(constructors "$floor")"
