#!/bin/sh
# SPDX-License-Identifier: MIT
# Instructions of one codec round trip (encode into a buffer, decode in place) of a 254-byte
# password, counted by callgrind as the difference between 1001 and 1 round trips, divided by
# 1000, so that the process's start and end drop out.
#
#   bench/codec_instructions.sh BUILD_DIR
set -eu
build=${1:?usage: codec_instructions.sh BUILD_DIR}
driver=$build/bench/codec_roundtrip
[ -x "$driver" ] || { echo "codec_instructions.sh: $driver is missing; build $build first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "codec_instructions.sh: valgrind is not installed" >&2; exit 2; }
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$driver" "$1" 2>&1 |
    sed -n 's/.*Collected : *//p' | tr -d ,
}
one=$(count 1)
many=$(count 1001)
echo "Instructions of one codec round trip at 254 bytes (callgrind): $(((many - one) / 1000))"
