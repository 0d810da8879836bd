#!/usr/bin/env bash
# No sound device: a window run whose SDL sound driver does not exist still runs, its tones
# keep their timing on the program's clock, and Escape ends it with status 0. The --wav
# recording shows each tone where its key was typed, 33 steps (56.6 ms) long, at its pitch.
# Standard error holds one line saying the sound is off, and nothing else: not the sound
# libraries' own complaints either (ALSA without a usable device prints eight lines).
#
# Usage: bash faults_no_sound.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_no_sound.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools python3
start_xvfb

notice="boxel: no sound device; tones are silent (--mute hides this line)"
# stderr_is_notice NAME: the run's standard error ($work/err) is the one line and nothing more.
stderr_is_notice() {
  if [[ $(cat "$work/err") == "$notice" ]]; then
    echo "ok: $1: standard error holds only: $notice"
  else
    fail "$1: standard error is not the one line about the sound: $(cat "$work/err")"
  fi
}

# ALSA with a configuration that names no device fails anywhere, sound card or not, and its
# library prints its errors on the way.
: >"$work/no-devices.conf"
SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/no-devices.conf" "$BOXEL" --window --scale 1 --keys 0:x,0.3:Esc \
  </dev/null >"$work/out" 2>"$work/err" &
pid=$!
started_pids+=("$pid")
expect_status_0 "$pid" "Escape (ALSA without a device)" && stderr_is_notice "ALSA without a device"
SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/no-devices.conf" "$BOXEL" --window --scale 1 --mute --keys 0:x,0.3:Esc \
  </dev/null >"$work/out" 2>"$work/err" &
pid=$!
started_pids+=("$pid")
if expect_status_0 "$pid" "Escape (muted)"; then
  [[ -s $work/err ]] && fail "--mute still prints: $(cat "$work/err")" || echo "ok: --mute prints nothing"
fi

wav="$work/tones.wav"
# S at 0.5 s sounds 1110 Hz; F at 1.0 s sounds 4500 Hz; Esc at 1.5 s ends the run.
SDL_AUDIODRIVER=no-such-driver "$BOXEL" --window --scale 1 --keys 0:x,0.5:S,1:F,1.5:Esc --wav "$wav" \
  </dev/null >"$work/out" 2>"$work/err" &
pid=$!
started_pids+=("$pid")
expect_status_0 "$pid" start && stderr_is_notice "no such sound driver"

# Each tone: "START LENGTH HERTZ" from the recording. A key typed at T is taken by the next poll
# and acted on at the start of the next pass; the tone engine's first step follows 2048 clocks
# (1.7 ms) later. A pass takes 14.3 ms at the default speed.
if tones=$(wav_tones "$wav" 2>&1); then
  echo "$tones"
  python3 - "$tones" <<'PY' || fail "the tones are not where, how long or how high they should be"
import sys
lines = [line.split() for line in sys.argv[1].splitlines()]
found = [tuple(map(float, line)) for line in lines if line[0] != "total"]
wanted = [(0.5, 1193180 / 1075), (1.0, 1193180 / 265)]  # divisors of 1110 Hz and 4500 Hz
ok = len(found) == len(wanted)
if not ok:
    print("found %d tones, expected %d" % (len(found), len(wanted)))
for (start, length, hertz), (moment, pitch) in zip(found, wanted):
    checks = {
        "start %.4f s, key at %.1f s" % (start, moment): moment <= start <= moment + 0.035,
        "length %.4f s, expected %.4f s" % (length, 33 * 2048 / 1193180): abs(length - 33 * 2048 / 1193180) < 0.0015,
        "pitch %.0f Hz, expected %.0f Hz" % (hertz, pitch): abs(hertz / pitch - 1) < 0.03,
    }
    for what, good in checks.items():
        if not good:
            print("tone at %.1f s: %s" % (moment, what))
            ok = False
sys.exit(not ok)
PY
else
  fail "the recording is not complete: $tones"
fi

finish "without a sound device the tones keep their timing and the run ends normally"
