#!/usr/bin/env bash
# A headless run is exactly reproducible: the same options give the same PNG and the same WAV,
# byte for byte, and another time of day gives another picture.
#
# Usage: bash reproducible.sh path/to/boxel
set -u

BOXEL=${1:?usage: reproducible.sh path/to/boxel}
source "$(dirname "$0")/e2e_lib.bash"
need_boxel
e2e_setup

# run NAME ARGS...: a headless run that must end with status 0.
run() {
  local name=$1
  shift
  "$BOXEL" --headless "$@" >"$work/$name.out" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: exit status $status: $(cat "$work/$name.out")"
}

picture=(--keys 0:x --frames 5000)
run noon1 --time-of-day 12:00:00.00 "${picture[@]}" --screenshot "$work/noon1.png"
run noon2 --time-of-day 12:00:00.00 "${picture[@]}" --screenshot "$work/noon2.png"
run later --time-of-day 12:00:00.05 "${picture[@]}" --screenshot "$work/later.png"

if [ ! -s "$work/noon1.png" ] || [ ! -s "$work/noon2.png" ]; then
  fail "no screenshot written"
elif cmp -s "$work/noon1.png" "$work/noon2.png"; then
  echo "ok: the same options give the same PNG ($(wc -c <"$work/noon1.png") bytes)"
else
  fail "two runs with the same options wrote different PNG files"
fi
if [ -s "$work/later.png" ] && ! cmp -s "$work/noon1.png" "$work/later.png"; then
  echo "ok: another time of day gives another picture"
else
  fail "--time-of-day 12:00:00.05 gave the same picture as 12:00:00.00"
fi

tones=(--time-of-day 12:00:00.00 --keys 0:x,1:s,2:h,3:Esc)
run wav1 "${tones[@]}" --wav "$work/tones1.wav"
run wav2 "${tones[@]}" --wav "$work/tones2.wav"
# Three tones of 33 steps each at 48000 samples per second are well over 10000 bytes.
size=$(wc -c <"$work/tones1.wav" 2>/dev/null || echo 0)
if [ "$size" -le 10044 ]; then
  fail "the recording holds too little: $size bytes"
elif cmp -s "$work/tones1.wav" "$work/tones2.wav"; then
  echo "ok: the same options give the same WAV ($size bytes)"
else
  fail "two runs with the same options wrote different WAV files"
fi

finish "all reproducibility checks passed"
