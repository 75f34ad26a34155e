#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Throughput of pwscramble-encode and pwscramble-decode beside coreutils base64 on the same
# passwords.
#
#   bench/throughput.sh BUILD_DIR [LINES]
#
# BUILD_DIR is a built tree holding bin/pwscramble-encode and bin/pwscramble-decode; LINES (one
# million unless given) passwords of 8 to 32 printable bytes, blanks among them, are generated
# reproducibly. pwscramble-encode reads them, one a line, and base64 reads the same file;
# pwscramble-decode reads the encoded lines, and base64 -d the same passwords written one base64
# line each (every line with its LF encoded, so both decoders write the very same bytes). Output
# goes to /dev/null. Each pair runs 9 times, the two in alternating order; the figures are the
# medians of the wall and cpu (user + system) times and of the ratios of the pairs. They are
# figures only: nothing is asserted, and the script fails only when it cannot take them.
set -euo pipefail

build=${1:?usage: throughput.sh BUILD_DIR [LINES]}
lines=${2:-1000000}
encoder=$build/bin/pwscramble-encode
decoder=$build/bin/pwscramble-decode
runs=9

for program in "$encoder" "$decoder"; do
  [[ -x $program ]] || { echo "throughput.sh: $program is missing; build $build first" >&2; exit 2; }
done
for needed in base64 awk cmp; do
  command -v "$needed" >/dev/null || { echo "throughput.sh: $needed is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
# The files hold passwords, as a user's would: private, so that the programs do not warn of them.
chmod 700 "$work"
umask 077
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

bash "$(dirname "${BASH_SOURCE[0]}")/throughput_mix.sh" "$work" "$lines"
"$encoder" "$work/passwords" >"$work/encoded"
# Both decoders give back exactly the passwords file, so that they do the same work.
"$decoder" "$work/encoded" | cmp -s - "$work/passwords" ||
  { echo "throughput.sh: pwscramble-decode does not give the passwords back" >&2; exit 1; }
base64 -d "$work/base64-lines" | cmp -s - "$work/passwords" ||
  { echo "throughput.sh: base64 -d does not give the passwords back" >&2; exit 1; }

# "wall cpu" of one run, in seconds.
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Runs the pair ours/theirs $runs times and prints the medians, the ratios and the ratio aimed at.
compare() {
  local label=$1 peer=$2 goal=$3 ours theirs i
  shift 3
  ours=("${@:1:$#/2}")
  theirs=("${@:$#/2+1}")
  : >"$work/pairs"
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      a=$(measure "${ours[@]}")
      b=$(measure "${theirs[@]}")
    else
      b=$(measure "${theirs[@]}")
      a=$(measure "${ours[@]}")
    fi
    echo "$a $b" >>"$work/pairs"
  done
  local ow oc tw tc rw rc
  ow=$(awk '{ print $1 }' "$work/pairs" | median)
  oc=$(awk '{ print $2 }' "$work/pairs" | median)
  tw=$(awk '{ print $3 }' "$work/pairs" | median)
  tc=$(awk '{ print $4 }' "$work/pairs" | median)
  rw=$(awk '{ printf "%.3f\n", $1 / $3 }' "$work/pairs" | median)
  rc=$(awk '{ printf "%.3f\n", $2 / ($4 > 0 ? $4 : 0.001) }' "$work/pairs" | median)
  printf '  %-18s wall %6.3f s  cpu %6.3f s\n' "$label" "$ow" "$oc"
  printf '  %-18s wall %6.3f s  cpu %6.3f s\n' "$peer" "$tw" "$tc"
  printf '  ratio              wall %6.3f    cpu %6.3f   (goal <= %s)\n' "$rw" "$rc" "$goal"
}

echo "$lines passwords of 8 to 32 bytes, output to /dev/null, median of $runs paired runs:"
compare pwscramble-encode base64 "2.5; 5 with the scalar path forced" \
  "$encoder" "$work/passwords" \
  base64 "$work/passwords"
compare pwscramble-decode "base64 -d" "0.6; 1.0 with the scalar path forced" \
  "$decoder" "$work/encoded" \
  base64 -d "$work/base64-lines"
