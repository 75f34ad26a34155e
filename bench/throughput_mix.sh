#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The throughput mix that the line benchmarks read: LINES passwords of 8 to 32 printable bytes,
# blanks among them, the same on every machine, and the base64 line of each.
#
#   bench/throughput_mix.sh DIR LINES
#
# Writes DIR/passwords (one password a line) and DIR/base64-lines (each password with its LF,
# base64-encoded, a line each, so that base64 -d gives back exactly DIR/passwords).
set -euo pipefail
work=${1:?usage: throughput_mix.sh DIR LINES}
lines=${2:?usage: throughput_mix.sh DIR LINES}
export LC_ALL=C
umask 077

# The Park-Miller generator in awk's doubles: every product stays below 2^53, so any awk gives
# the same passwords. Bytes 32 to 126; the base64 line of each password and its LF beside it.
awk -v lines="$lines" -v passwords="$work/passwords" -v lines64="$work/base64-lines" '
  BEGIN {
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    for (i = 0; i < 64; i++) b64[i] = substr(alphabet, i + 1, 1)
    for (i = 32; i < 127; i++) chr[i] = sprintf("%c", i)
    state = 20240601
    for (n = 0; n < lines; n++) {
      state = (state * 48271) % 2147483647
      length_ = 8 + state % 25
      text = ""
      for (i = 0; i < length_; i++) {
        state = (state * 48271) % 2147483647
        code[i] = 32 + state % 95
        text = text chr[code[i]]
      }
      print text > passwords
      code[length_] = 10
      total = length_ + 1
      line = ""
      for (i = 0; i < total; i += 3) {
        a = code[i]; b = (i + 1 < total) ? code[i + 1] : 0; c = (i + 2 < total) ? code[i + 2] : 0
        v = a * 65536 + b * 256 + c
        line = line b64[int(v / 262144)] b64[int(v / 4096) % 64]
        line = line ((i + 1 < total) ? b64[int(v / 64) % 64] : "=")
        line = line ((i + 2 < total) ? b64[v % 64] : "=")
      }
      print line > lines64
    }
  }'
