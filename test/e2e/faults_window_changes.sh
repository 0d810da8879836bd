#!/usr/bin/env bash
# The window changes under a running program while tones play: it is minimised and restored,
# resized, moved, and switched to full screen and back with Alt+Enter. The run goes on through
# all of it (every tone typed is played and recorded, in order) and Escape ends it with 0.
#
# There is no window manager on the private X server, so minimising is done as one would do
# it: the iconify request is sent, and the window is unmapped and mapped again. Nor does the
# switch to full screen show (a window manager carries it out); what is checked is that the
# program takes Alt+Enter as the switch and not as Enter, which would pause the run and use up
# the next S or F, so that a tone would be missing from the recording.
#
# Usage: bash faults_window_changes.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_window_changes.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools python3 xdotool
start_xvfb

# S and F by turns every 0.25 s from 0.5 s to 5.25 s: 20 tones of 1110 and 4500 Hz.
keys="0:x"
tones=20
for ((i = 0; i < tones; i++)); do
  key=S
  ((i % 2)) && key=F
  keys+=",$(printf '%d.%02d' $(((50 + 25 * i) / 100)) $(((50 + 25 * i) % 100))):$key"
done
wav="$work/tones.wav"

start_window --window --scale 2 --keys "$keys" --wav "$wav"

# step NAME COMMAND...: one change, then a moment for the program to see it; it must live on.
step() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 || echo "note: '$*' failed"
  sleep 0.4
  kill -0 "$pid" 2>/dev/null || fail "the program ended after: $name: $(cat "$work/err")"
}

step "iconify request" xdotool windowminimize "$window"
step "unmapped (minimised)" xdotool windowunmap --sync "$window"
step "mapped again (restored)" xdotool windowmap --sync "$window"
step "resized larger" xdotool windowsize --sync "$window" 1000 700
step "resized to less than one scale" xdotool windowsize --sync "$window" 200 120
step "moved" xdotool windowmove --sync "$window" 300 200
step "resized back" xdotool windowsize --sync "$window" 640 400
step "focus" xdotool windowfocus --sync "$window"
step "Alt+Enter to full screen" xdotool key alt+Return
eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
echo "after Alt+Enter: ${WIDTH:-?} x ${HEIGHT:-?}"
step "Alt+Enter back to the window" xdotool key alt+Return
eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
echo "after the second Alt+Enter: ${WIDTH:-?} x ${HEIGHT:-?}"
step "minimised in full screen" xdotool key alt+Return windowunmap --sync "$window"
step "restored" xdotool windowmap --sync "$window" key alt+Return

# Wait for the last tone, then Escape.
sleep 2.5
xdotool windowfocus --sync "$window" >/dev/null 2>&1
press_keys Escape 1 0 >/dev/null || fail "Escape could not be typed"
expect_status_0 "$pid" Escape
[[ -s $work/err ]] && echo "standard error: $(cat "$work/err")"

# Every tone was played: 20 separate tones, by turns 1110 and 4500 Hz.
if found=$(wav_tones "$wav" 2>&1); then
  python3 - "$found" "$tones" <<'PY' || fail "the tones did not all play through the changes: $(tr '\n' '|' <<<"$found")"
import sys
found = [tuple(map(float, line.split())) for line in sys.argv[1].splitlines() if not line.startswith("total")]
wanted = int(sys.argv[2])
print("%d tones recorded" % len(found))
ok = len(found) == wanted
for k, (start, length, hertz) in enumerate(found):
    pitch = 1193180 / (1075 if k % 2 == 0 else 265)
    if abs(hertz / pitch - 1) > 0.03 or abs(length - 0.0566) > 0.002:
        print("tone %d at %.3f s: %.4f s, %.0f Hz" % (k, start, length, hertz))
        ok = False
sys.exit(not ok)
PY
else
  fail "the recording is not complete: $found"
fi

finish "minimise, resize, move and full screen while tones play; Escape ends with 0"
