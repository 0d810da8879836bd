#!/usr/bin/env bash
# Record a live session, replay it headless: under a private X server, with the sound device
# on (SDL's disk driver), keys typed into the window at random moments are recorded with
# --record-keys along with a screenshot and a WAV recording; the headless replay of the
# recorded keys must end on the byte-identical screenshot and play the byte-identical tones
# (same divisors, lengths and clocks), since both runs move the program clock by the same
# rules and the keys enter at the recorded clocks.
#
# Usage: bash record_replay_xvfb.sh path/to/boxel
set -u
BOXEL=${1:?usage: record_replay_xvfb.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools xdotool cmp
start_xvfb
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw"

# The keys typed: the title's key, the commands (S, F, Space, H, T, Enter and the key that
# resumes from its pause), letters in both cases, a function key, and Escape to end.
typed=(x s f space h t Return a b F1 shift+s shift+f q z space shift+h t Escape)
options=(--time-of-day 08:15:42.37)

start_window --window --scale 2 "${options[@]}" --record-keys "$work/keys.txt" \
  --screenshot "$work/live.png" --wav "$work/live.wav"
xdotool windowfocus --sync "$window" 2>/dev/null || fail "the window could not take the focus"
for key in "${typed[@]}"; do
  # 0.05 to 0.65 s apart: at any phase of the passes and of the tones
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.05 + (r % 600) / 1000 }')"
  xdotool key --clearmodifiers "$key" 2>/dev/null || fail "xdotool could not type $key"
done
expect_status_0 "$pid" "Escape"

count=$(grep -c . "$work/keys.txt" 2>/dev/null || echo 0)
if ((count == ${#typed[@]})); then
  echo "ok: all ${#typed[@]} typed keys recorded"
else
  fail "$count keys recorded, ${#typed[@]} typed: $(tr '\n' ',' <"$work/keys.txt" 2>/dev/null)"
fi
[[ $(tail -n 1 "$work/keys.txt" 2>/dev/null) == *:Esc ]] || fail "the record does not end with Escape"
[[ -s $work/device.raw ]] || fail "the sound device was not on (no disk driver output)"

"$BOXEL" --headless "${options[@]}" --keys "@$work/keys.txt" \
  --screenshot "$work/replay.png" --wav "$work/replay.wav" >"$work/replay.out" 2>&1 ||
  fail "the replay failed: $(cat "$work/replay.out")"

if [[ -s $work/live.png ]] && cmp -s "$work/live.png" "$work/replay.png"; then
  echo "ok: the replay ends on the live run's screenshot, byte for byte"
else
  fail "the replay's screenshot differs from the live run's"
fi
# Four tones or more (S, F, Space, H twice...) of 33 steps at 48000 samples a second.
size=$(wc -c <"$work/live.wav" 2>/dev/null || echo 0)
((size > 44 + 4 * 2719 * 2)) || fail "the live recording holds too little: $size bytes"
if cmp -s "$work/live.wav" "$work/replay.wav"; then
  echo "ok: the replay plays the live run's tones at the same clocks, byte for byte ($size bytes)"
else
  fail "the replay's tones differ from the live run's: $(cmp "$work/live.wav" "$work/replay.wav" 2>&1)"
fi
finish "a recorded live session replays to the same picture and tones"
