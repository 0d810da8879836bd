#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end Boxel the way the signal would, after it has put things
# back: the shell sees status 128 + the signal's number, the terminal's settings are as they
# were, and in a window run the recording of the tones is complete and ends where the signal
# came (so no tone went on after it). Each signal is sent in three situations, with the program started from a
# terminal in the foreground:
#   drawing  a headless run with no --frames, which would draw forever; signal after 0.5 s
#            (not recorded: its virtual clock runs far ahead of real time)
#   tone     a window on a private X server, muted, with S and F typed every 20 ms from 0.3 s,
#            so the tones queue up and the program waits for room in the queue; signal 1.5 s
#            after the window appeared
#   pause    a window paused by Enter at 0.5 s, waiting for a key; signal 1.5 s after the
#            window appeared
# The recording is no longer than the time from the launch to the signal, and holds what the
# program did before it: at least to the last key it took, by its own clock (from --record-keys;
# a starved run may take its keys later than the script's times in real time), with a tone in
# it once a tone key was taken.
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
    recording=(--wav "$wav" --record-keys "$work/$name.keys")
    [[ $situation == drawing ]] && recording=()
    launched=$EPOCHREALTIME
    # shellcheck disable=SC2086  # the options are words
    pane_start "$name" "$BOXEL" $options "${recording[@]}" || continue
    # The run's own start: a window run's clock runs once its window is there, however long
    # the start took on a loaded machine.
    started=$EPOCHREALTIME
    pid=$(pane_pid "$name")
    if [[ $situation != drawing ]]; then
      [[ -n $(boxel_window "$pid") ]] || fail "$name: no window appeared"
      started=$EPOCHREALTIME
    fi
    sleep_since "$started" "$seconds"
    # On a loaded machine the signal may go out later than asked: bound by when it really did.
    since_start=$(seconds_since "$started")
    kill -s "$signal" "$pid" 2>/dev/null || fail "$name: the program was gone before the signal"
    since_launch=$(seconds_since "$launched")
    status=$(pane_wait "$name")
    if [[ -z $status ]]; then
      fail "$name: still running 30 s after SIG$signal"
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
      # The keys the run took, each at its moment on the program's clock.
      taken=$(cat "$work/$name.keys" 2>/dev/null)
      least=$(awk -F: 'NF == 2 { last = $1 } END { print last + 0 }' <<<"$taken")
      # The recording runs on the program's clock; it stops where the signal was taken: no
      # later than the signal came after the launch, and not before the last key taken.
      awk -v low="$least" -v high="$since_launch" -v recorded="$length" \
        'BEGIN { exit !(low <= recorded && recorded <= high + 0.5) }' ||
        fail "$name: the recording is $length s long, the signal came $since_start s after the window appeared and $since_launch s after the start, the last key taken at $least s"
      if [[ $situation == tone ]] && grep -q ':[SF]$' <<<"$taken" && (($(grep -vc total <<<"$tones") == 0)); then
        fail "$name: tone keys were taken, yet no tone was playing"
      fi
      # A run starved of the processor may not have reached its pause, or its tones, by the
      # signal: it is still a run ended by a signal, and says so.
      [[ $situation == pause ]] && ! grep -q ':Enter$' <<<"$taken" && echo "$name: the signal came before the pause"
      [[ $situation == tone ]] && ! grep -q ':[SF]$' <<<"$taken" && echo "$name: the signal came before the first tone"
    else
      fail "$name: the recording is not complete: $tones"
    fi
    echo "$name: status $status${length:+, recording $length s}"
  done
done

finish "stop signals end the run by the signal, terminal and recording intact"
