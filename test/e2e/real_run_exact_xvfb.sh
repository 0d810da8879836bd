#!/usr/bin/env bash
# A real run moves the program clock by the headless rules: with an input script and --frames
# (no keyboard), a window run with the sound device on ends on the same screenshot and writes
# the same WAV, byte for byte, as the headless run of the same options, on a quiet machine
# and beside busy processes that share its one core.
#
# Usage: bash real_run_exact_xvfb.sh path/to/boxel
set -u
BOXEL=${1:?usage: real_run_exact_xvfb.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools cmp taskset nproc
start_xvfb
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw"

# Tones at once after keys and while others sound (S, F, H, T), a clear, the Enter pause and
# its resuming key, a key at the very clock of another, about 7 s of program time in all.
options=(--time-of-day 10:11:12.13 --frames 430
  --keys '0.5:x,1.25:Space,2:S,2.0001:F,3:H,3:T,3.5:Enter,4.25:q,4.5:h,5:f,5.5:s,6:Space')

"$BOXEL" --headless "${options[@]}" --screenshot "$work/headless.png" --wav "$work/headless.wav" \
  >"$work/headless.out" 2>&1 || fail "the headless run failed: $(cat "$work/headless.out")"
[[ -s $work/headless.png && -s $work/headless.wav ]] || fail "the headless run wrote no files"

# same_as_headless NAME [COMMAND PREFIX...]: a window run, compared with the headless one.
same_as_headless() {
  local name=$1
  shift
  "$@" "$BOXEL" --window "${options[@]}" --screenshot "$work/$name.png" --wav "$work/$name.wav" \
    </dev/null >"$work/$name.out" 2>&1
  local status=$?
  ((status == 0)) || fail "$name: exit status $status: $(cat "$work/$name.out")"
  if cmp -s "$work/headless.png" "$work/$name.png"; then
    echo "ok: $name: the same screenshot as the headless run"
  else
    fail "$name: the screenshot differs from the headless run's"
  fi
  if cmp -s "$work/headless.wav" "$work/$name.wav"; then
    echo "ok: $name: the same WAV as the headless run ($(wc -c <"$work/$name.wav") bytes)"
  else
    fail "$name: the WAV differs from the headless run's"
  fi
}

same_as_headless quiet

# Three processes that never sleep, on the core the run is pinned to.
busy=()
for _ in 1 2 3; do
  taskset -c 0 bash -c 'while :; do :; done' &
  busy+=($!)
  started_pids+=($!)
done
same_as_headless loaded taskset -c 0
kill "${busy[@]}" 2>/dev/null
[[ -s $work/device.raw ]] || fail "the sound device was not on (no disk driver output)"
finish "a real run with a script equals the headless run, quiet or loaded"
