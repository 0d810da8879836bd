#!/usr/bin/env bash
# A stall: a window run with sound is stopped for 3 s (SIGSTOP, as a debugger or a suspended
# machine stops it) just after a typed S has started its tone, and let go on (SIGCONT). F typed
# 0.2 s later plays its tone, and Escape typed 0.5 s after SIGCONT ends the run.
# The sound device (SDL's disk driver, writing the device's samples to a file) played every
# tone whole, the one the stall cut into and those after it included, as many as the recording
# holds; and the recording is exact: the run's recorded keys, replayed headless, give the same
# WAV byte for byte.
#
# Usage: bash faults_stall.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_stall.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools python3 xdotool
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw"
start_xvfb

# A few tones from the key script first, S and F in turn (so the drawing's speed stays near
# its start): tones of 57 ms with silence between them.
keys=$(python3 -c 'print(",".join(["0:x"] + ["%.2f:%s" % (0.5 + 0.15 * i, "SF"[i % 2]) for i in range(8)]))')

start_window --window --scale 1 --keys "$keys" --wav "$work/run.wav" --record-keys "$work/keys.txt"
sleep 2
xdotool key --window "$window" s
sleep 0.03  # the tone (57 ms) has begun on the device
kill -STOP "$pid"
sleep 3
kill -CONT "$pid"
sleep 0.2
xdotool key --window "$window" f
sleep 0.3
xdotool key --window "$window" Escape
expect_status_0 "$pid" "Escape, typed 0.5 s after the stall"

# Every stretch of sound in the device's samples is one whole tone (33 steps of 2048 clocks,
# 2719 samples), save one cut short by the end of the run; and there are as many as the
# recording holds.
python3 - "$work/device.raw" "$work/run.wav" "$e2e_helpers" <<'PY' || fail "the device's tones"
import sys
sys.path.insert(0, sys.argv[3])
from wav_file import raw_samples, read_wav, stretches

whole = 33 * 2048 * 48000 / 1193180
device, recorded = raw_samples(sys.argv[1]), read_wav(sys.argv[2])
played = [(start, end - start) for start, end in stretches(device, gap=12)]
heard = stretches(recorded, gap=12)
failed = False
for n, (start, length) in enumerate(played):
    last = n == len(played) - 1
    if abs(length - whole) > 2 and not (last and length < whole):
        print("FAIL: the device played a tone of %d samples at %.3f s of its output, not %.0f" % (length, start / 48000, whole))
        failed = True
if not len(heard) - 1 <= len(played) <= len(heard):
    print("FAIL: the device played %d tones, the recording holds %d" % (len(played), len(heard)))
    failed = True
print("device: %d tones in %.2f s of output; recording: %d tones in %.2f s" % (len(played), len(device) / 48000, len(heard), len(recorded) / 48000))
sys.exit(1 if failed else 0)
PY

# The program's clock stayed exact through the stall: the same keys at the same clocks, headless,
# record the same tones.
if "$BOXEL" --headless --keys "@$work/keys.txt" --wav "$work/replay.wav" 2>"$work/replay.err"; then
  cmp -s "$work/run.wav" "$work/replay.wav" || fail "the recording differs from its headless replay"
else
  fail "the headless replay failed: $(cat "$work/replay.err")"
fi

finish "a stopped window run went on at once, its device played whole tones, its recording stayed exact"
