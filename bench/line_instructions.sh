#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions a line of pwscramble-encode and pwscramble-decode beside coreutils base64, counted
# by callgrind on the throughput mix (bench/throughput_mix.sh), whole process, less the same
# program's run on an empty input, over the number of lines, so that the process's start and end
# drop out.
#
#   bench/line_instructions.sh BUILD_DIR [LINES]
#
# LINES is 100,000 unless given. pwscramble-encode reads the passwords, pwscramble-decode their
# encoded lines, base64 the passwords and base64 -d their base64 lines. With KEEP=DIR the
# callgrind files are kept in DIR (callgrind.encode and callgrind.decode), for
# callgrind_annotate. Counts only: nothing is asserted.
set -euo pipefail

build=${1:?usage: line_instructions.sh BUILD_DIR [LINES]}
lines=${2:-100000}
encoder=$build/bin/pwscramble-encode
decoder=$build/bin/pwscramble-decode
for program in "$encoder" "$decoder"; do
  [[ -x $program ]] || { echo "line_instructions.sh: $program is missing; build $build first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "line_instructions.sh: valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d)
chmod 700 "$work"
umask 077
trap 'rm -rf "$work"' EXIT
bash "$(dirname "${BASH_SOURCE[0]}")/throughput_mix.sh" "$work" "$lines"
"$encoder" "$work/passwords" >"$work/encoded"
: >"$work/empty"

# Instructions of one run of "$@", callgrind's total, whatever the run's exit status (the decoder
# exits 1 on an empty input, which holds no encoded line).
count() {
  local out=$1 report
  shift
  report=$(valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>&1 >/dev/null || true)
  sed -n 's/.*Collected : *//p' <<<"$report" | tr -d ,
}

# Prints the instructions a line of "$@" on INPUT, less its run on the empty file.
per_line() {
  local label=$1 keep=$2 input=$3
  shift 3
  local full empty
  full=$(count "$keep" "$@" "$input")
  empty=$(count /dev/null "$@" "$work/empty")
  printf '  %-18s %6d\n' "$label" $(((full - empty) / lines))
}

keep=${KEEP:-}
[[ -z $keep ]] || mkdir -p "$keep"
echo "Instructions a line, $lines lines of 8 to 32 bytes (callgrind, whole process, less an empty run):"
per_line pwscramble-encode "${keep:-/dev/null}${keep:+/callgrind.encode}" "$work/passwords" "$encoder"
per_line pwscramble-decode "${keep:-/dev/null}${keep:+/callgrind.decode}" "$work/encoded" "$decoder"
per_line base64 /dev/null "$work/passwords" base64
per_line "base64 -d" /dev/null "$work/base64-lines" base64 -d
