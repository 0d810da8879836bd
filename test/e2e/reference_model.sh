#!/usr/bin/env bash
# Headless screenshots agree, pixel for pixel and register for register, with an independent
# model of the run (reference_model.py, plain Python written from the program's rules).
#
# The cases cover seeding at several times of day, runs with and without timed clears,
# other poll costs (--frame-rate), key commands (Space, S, F, H, T, Enter, letters, extended and
# break keys), a run ended by Escape and one ended by the input script running out in a pause.
#
# Usage: bash reference_model.sh path/to/boxel
set -u

BOXEL=${1:?usage: reference_model.sh path/to/boxel}
MODEL="$(dirname "$0")/reference_model.py"
source "$(dirname "$0")/e2e_lib.bash"
need_boxel
need_tools python3

e2e_setup

# check NAME ARGS...: the same options for the binary and the model.
check() {
  local name=$1
  shift
  if ! "$BOXEL" --headless --screenshot "$work/shot.png" "$@" >"$work/out" 2>&1; then
    echo "FAIL: $name: boxel ended with an error: $(cat "$work/out")"
    failures=$((failures + 1))
    return
  fi
  local summary
  if summary=$(python3 "$MODEL" "$@" --summary --compare "$work/shot.png"); then
    echo "ok: $name: ${summary%%$'\n'*}"
  else
    echo "FAIL: $name: $summary"
    failures=$((failures + 1))
  fi
}

check "noon, 5000 frames" --time-of-day 12:00:00.00 --keys 0:x --frames 5000
check "noon and a twentieth, one timed clear" --time-of-day 12:00:00.05 --keys 0:x --frames 5000
check "midnight" --time-of-day 00:00:00.00 --keys 0:x --frames 5000
check "last hundredth of the day" --time-of-day 23:59:59.99 --keys 0:x --frames 5000
check "noon, 30000 frames, five timed clears" --time-of-day 12:00:00.00 --keys 0:x --frames 30000
check "title key late, frame rate 1000" --time-of-day 08:30:15.27 --keys 2.5:x --frames 20000 --frame-rate 1000
check "frame rate 3" --time-of-day 17:45:12.50 --keys 0:x --frames 400 --frame-rate 3
check "key commands" --time-of-day 12:00:00.00 \
  --keys "0:x,3:Space,5:S,8:F,9:F,12:h,14:F1,20:t,25:Enter,27:Up,30:Break,31:q,40:s,45:Tab,50:f,51:F,52:F,53:F,54:F,55:F,56:F,57:F,58:T" \
  --frames 60000
check "escape at the end" --time-of-day 06:07:08.09 --keys "0:x,1:S,2:S,200:Space,301.5:Esc"
check "script runs out during a pause" --time-of-day 12:00:00.00 --keys "0:x,2:Enter"

finish "all cases agree with the model"
