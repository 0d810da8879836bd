#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end Boxel the way the signal would, after it has put things
# back: the shell sees status 128 + the signal's number, the terminal's settings are as they
# were, and in a window run the recording of the tones is complete and ends where the signal
# came (so no tone went on after it). Each signal is sent in three situations, with the program started from a
# terminal in the foreground:
#   drawing  a headless run with no --frames, which would draw forever; signal after 0.5 s
#            (not recorded: its virtual clock runs far ahead of real time)
#   tone     a window on a private X server, muted, with S and F typed every 20 ms from 0.3 s,
#            so the tones queue up and the program waits for room in the queue; signal at 1.5 s
#   pause    a window paused by Enter at 0.5 s, waiting for a key; signal at 1.5 s
#
# Usage: bash faults_signals.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_signals.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools tmux python3 xdotool
start_xvfb

tone_keys="0:x"
for ((i = 0; i < 150; i++)); do
  key=S
  ((i % 2)) && key=F
  tone_keys+=",$(printf '%d.%02d' $(((30 + 2 * i) / 100)) $(((30 + 2 * i) % 100))):$key"
done

# situation | options | seconds before the signal
situations=(
  "drawing|--headless --keys 0:x|0.5"
  "tone|--window --mute --keys $tone_keys|1.5"
  "pause|--window --keys 0:x,0.5:Enter|1.5"
)

for signal in TERM INT HUP; do
  number=$(kill -l "$signal")
  for entry in "${situations[@]}"; do
    IFS='|' read -r situation options seconds <<<"$entry"
    name="${situation}_$signal"
    wav="$work/$name.wav"
    recording=(--wav "$wav")
    [[ $situation == drawing ]] && recording=()
    launched=$(date +%s.%N)
    # shellcheck disable=SC2086  # the options are words
    pane_start "$name" "$BOXEL" $options "${recording[@]}" || continue
    started=$(date +%s.%N)
    if [[ $situation != drawing ]] && [[ -z $(boxel_window) ]]; then
      fail "$name: no window appeared"
    fi
    sleep "$(python3 -c "import time; print(max(0, $seconds - (time.time() - $started)))")"
    pid=$(pane_pid "$name")
    kill -s "$signal" "$pid" 2>/dev/null || fail "$name: the program was gone before the signal"
    # On a loaded machine the signal may go out later than asked: bound by when it really did.
    sent=$(python3 -c "import time; print(time.time() - $launched)")
    status=$(pane_wait "$name" 100)
    if [[ -z $status ]]; then
      fail "$name: still running 10 s after SIG$signal"
      kill -KILL "$pid" 2>/dev/null
      continue
    fi
    [[ $status == $((128 + number)) ]] || fail "$name: status $status, expected $((128 + number))"
    [[ -z $(pane_stderr "$name") ]] || fail "$name: wrote to standard error: $(pane_stderr "$name" | tr '\n' '|')"
    pane_terminal_intact "$name"
    length=
    if [[ $situation == drawing ]]; then
      :
    elif tones=$(wav_tones "$wav" 2>&1); then
      length=$(awk '$1 == "total" { print $2 }' <<<"$tones")
      # The recording runs on the program's clock; it stops where the signal was taken.
      python3 -c "import sys; sys.exit(not ($seconds - 0.1 <= $length <= $sent + 0.5))" ||
        fail "$name: the recording is $length s long, the signal came at $sent s"
      if [[ $situation == tone ]] && (($(grep -vc total <<<"$tones") == 0)); then
        fail "$name: no tone was playing"
      fi
    else
      fail "$name: the recording is not complete: $tones"
    fi
    echo "$name: status $status${length:+, recording $length s}"
  done
done

finish "stop signals end the run by the signal, terminal and recording intact"
