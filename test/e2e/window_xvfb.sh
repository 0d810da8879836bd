#!/usr/bin/env bash
# A real window on a virtual X server: it opens at 640 x 480 for --scale 2, takes typed keys
# (one past the title screen, then Escape) and ends with status 0. Without any display the run
# stops with status 5 and a single "Illegal function call" line.
#
# Usage: bash window_xvfb.sh path/to/boxel     (needs Xvfb and xdotool)

set -u
boxel=${1:?usage: window_xvfb.sh path/to/boxel}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed"
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
boxel_pid=
cleanup() {
  [ -n "$boxel_pid" ] && kill "$boxel_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the process $2 to end; true if it did.
ended_within() {
  local tenths=$1 pid=$2
  for _ in $(seq "$tenths"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$pid" 2>/dev/null
}

# --- A window on a virtual X server -------------------------------------------------------
# Xvfb picks a free display number itself and writes it to the descriptor once it is ready.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

SDL_AUDIODRIVER=dummy "$boxel" --window --scale 2 </dev/null >"$work/out" 2>"$work/err" &
boxel_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Boxel$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  fail "no visible window named Boxel appeared"
else
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "${WIDTH:-}x${HEIGHT:-}" = "640x480" ] || fail "window is ${WIDTH:-?}x${HEIGHT:-?}, expected 640x480"

  # The title screen is drawn (not a black window) when the picture can be read back.
  if command -v xwd >/dev/null && command -v convert >/dev/null; then
    sleep 0.5
    mean=$(xwd -silent -id "$window" | convert xwd:- -format '%[fx:mean]' info: 2>/dev/null)
    case "$mean" in
      "" | 0) fail "the window shows nothing (mean brightness '${mean}')" ;;
    esac
  fi

  xdotool key --window "$window" space
  sleep 1
  kill -0 "$boxel_pid" 2>/dev/null || fail "boxel ended on the key that should only pass the title screen"
  xdotool key --window "$window" Escape
fi

if ended_within 200 "$boxel_pid"; then
  wait "$boxel_pid"
  status=$?
  boxel_pid=
  [ "$status" -eq 0 ] || fail "windowed run ended with status $status, expected 0"
  [ -s "$work/err" ] && fail "windowed run wrote to standard error: $(cat "$work/err")"
  if [ -n "$window" ] && xdotool getwindowname "$window" >/dev/null 2>&1; then
    fail "the window is still there after the end"
  fi
else
  fail "windowed run did not end within 20 s of Escape"
fi

# --- No display at all ----------------------------------------------------------------------
DISPLAY=:999 SDL_AUDIODRIVER=dummy timeout 20 "$boxel" --window </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 5 ] || fail "run without a display ended with status $status, expected 5"
lines=$(wc -l <"$work/err")
[ "$lines" -eq 1 ] || fail "run without a display wrote $lines lines to standard error, expected 1"
case "$(head -n 1 "$work/err")" in
  "boxel: Illegal function call in enterGraphicsMode"*) ;;
  *) fail "unexpected error line: $(head -n 1 "$work/err")" ;;
esac
echo "no display: $(head -n 1 "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
