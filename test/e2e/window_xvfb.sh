#!/usr/bin/env bash
# A real window on a virtual X server: it opens at 640 x 480 for --scale 2, takes typed keys
# (one past the title screen, then Escape) and ends with status 0. Without any display the run
# stops with status 5 and a single "Illegal function call" line.
#
# Usage: bash window_xvfb.sh path/to/boxel     (needs Xvfb and xdotool)

set -u
BOXEL=${1:?usage: window_xvfb.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_setup
need_tools xdotool xwd python3

# --- A window on a virtual X server -------------------------------------------------------
start_xvfb

SDL_AUDIODRIVER=dummy "$BOXEL" --window --scale 2 </dev/null >"$work/out" 2>"$work/err" &
boxel_pid=$!
started_pids+=("$boxel_pid")

window=$(boxel_window "$boxel_pid")
if [ -z "$window" ]; then
  fail "no visible window named Boxel appeared"
else
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "${WIDTH:-}x${HEIGHT:-}" = "640x480" ] || fail "window is ${WIDTH:-?}x${HEIGHT:-?}, expected 640x480"

  # The title screen is drawn: the window is not black (once its first picture is shown).
  lit() {
    read -r _ _ mean < <(xwd -silent -id "$window" | python3 "$(dirname "$0")/helpers/xwd_image.py" stats)
    [[ -n ${mean:-} && $mean != 0.0000 ]]
  }
  wait_until lit || fail "the window shows nothing (mean brightness '${mean:-}')"

  xdotool key --window "$window" space
  sleep 1
  kill -0 "$boxel_pid" 2>/dev/null || fail "boxel ended on the key that should only pass the title screen"
  xdotool key --window "$window" Escape
fi

if expect_status_0 "$boxel_pid" Escape; then
  [ -s "$work/err" ] && fail "windowed run wrote to standard error: $(cat "$work/err")"
  if [ -n "$window" ] && xdotool getwindowname "$window" >/dev/null 2>&1; then
    fail "the window is still there after the end"
  fi
fi

# --- No display at all ----------------------------------------------------------------------
DISPLAY=:999 SDL_AUDIODRIVER=dummy timeout 20 "$BOXEL" --window </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 5 ] || fail "run without a display ended with status $status, expected 5"
lines=$(wc -l <"$work/err")
[ "$lines" -eq 1 ] || fail "run without a display wrote $lines lines to standard error, expected 1"
case "$(head -n 1 "$work/err")" in
  "boxel: Illegal function call in enterGraphicsMode"*) ;;
  *) fail "unexpected error line: $(head -n 1 "$work/err")" ;;
esac
echo "no display: $(head -n 1 "$work/err")"

finish "a window at 640 x 480 that takes keys; no display ends with status 5 and one line"
