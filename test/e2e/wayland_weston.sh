#!/usr/bin/env bash
# Boxel on a Wayland compositor with no X display named: Weston, drawn by its X11 backend into
# a private X server (Weston's headless backend has no keyboard, which SDL needs). At desktop
# scale 1 and at scale 2 the window and the full screen must show the headless run's screen
# exactly at the centre of every screen pixel, which a picture that the compositor enlarged
# from a smaller buffer would not. At scale 1 also: Alt+Enter to full screen and back; a
# session typed through Weston's keyboard and recorded with --record-keys replays headless to
# the same screenshot; the keys ending the title and the Enter pause (both waits for a key) are
# recorded as far apart as they were typed, within 20 ms; nothing is printed on standard error
# (decorations come from libdecor's plugin without a word). At scale 2: the compositor going
# away ends the run with status 5 and one line naming the display.
#
# Usage: bash wayland_weston.sh path/to/boxel     (needs Xvfb, weston, xdotool, xwd, python3)

set -u
BOXEL=${1:?usage: wayland_weston.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
# Under the sanitizers: SDL's Wayland driver loads the client libraries, libxkbcommon and
# libdecor with its cairo plugin (fontconfig, pango) itself and unloads them at the end; they keep
# caches and per-window state until exit. Their allocations are unwound fully (the fast unwinder
# stops at the first frame without a frame pointer) so that these suppressions, for this test
# alone, can find the library on the stack.
if [[ -n ${LSAN_OPTIONS:-} ]]; then
  cat "$here/../../scripts/lsan-suppressions.txt" - >"$work/lsan-suppressions.txt" <<'SUPPRESSIONS'
leak:libSDL2-2.0.so
leak:libdecor-0.so
leak:libdecor-cairo.so
leak:libfontconfig.so
leak:libwayland-client.so
SUPPRESSIONS
  export LSAN_OPTIONS="suppressions=$work/lsan-suppressions.txt:print_suppressions=0"
  export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
need_tools weston xdotool xwd python3 cmp

# The screen held by an Enter pause, with its colours fixed by the time of day and keys.
options=(--mute --time-of-day 12:00:00.00 --keys "1:x,1:Enter")
"$BOXEL" --headless "${options[@]}" --screenshot "$work/held.png" >"$work/headless.out" 2>&1 ||
  fail "the headless run failed: $(cat "$work/headless.out")"

capture() { xwd -silent -display "$weston_x" -root >"$work/$1.xwd"; }

# shows NAME W H [X Y]: the capture NAME shows the held screen as a W x H picture (at X, Y, or
# anywhere); prints where.
shows() {
  local name=$1
  shift
  local result
  result=$(python3 "$here/helpers/screen_in_capture.py" "$work/$name.xwd" "$work/held.png" "$@")
  echo "$name: $result"
  [[ $result == "found at"* ]] || fail "$name: $result"
}

# run_held NAME ARGUMENT...: starts Boxel with the options above and ARGUMENTs; sets pid and
# waits until the picture is held.
run_held() {
  local name=$1
  shift
  "$BOXEL" "$@" "${options[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  started_pids+=("$pid")
  sleep 3
  kill -0 "$pid" 2>/dev/null || fail "$name: boxel ended early: $(cat "$work/$name.err")"
}

# ends_quietly NAME: Escape ends the run with status 0 and nothing on standard error (the
# first only resumes a held picture).
ends_quietly() {
  local name=$1
  DISPLAY=$weston_x xdotool key Escape
  sleep 0.3
  DISPLAY=$weston_x xdotool key Escape
  if expect_status_0 "$pid" "Escape ($name)"; then
    [[ -s $work/$name.err ]] && fail "$name wrote to standard error: $(cat "$work/$name.err")"
  fi
}

# --- Desktop scale 1: a 1280 x 960 output -----------------------------------------------------
start_weston 1 1280 960

run_held window --window --scale 2
capture window
shows window 640 480
# Alt+Enter to full screen and back: the 4:3 picture fills the 4:3 output, then a window again.
DISPLAY=$weston_x xdotool key alt+Return
sleep 1
capture toggled
shows toggled 1280 960 0 0
DISPLAY=$weston_x xdotool key alt+Return
sleep 1
capture back
shows back 640 480
ends_quietly window

run_held full
capture full
shows full 1280 960 0 0
ends_quietly full

# A typed session, recorded. The title and the Enter pause wait for a key; the moments recorded
# for the keys that end them lie as far apart as the presses did.
"$BOXEL" --window --scale 2 --mute --time-of-day 12:00:00.00 --record-keys "$work/typed.keys" \
  --screenshot "$work/typed.png" </dev/null >"$work/typed.out" 2>"$work/typed.err" &
pid=$!
started_pids+=("$pid")
sleep 2
press() { DISPLAY=$weston_x xdotool key "$1"; }
press x
title_ended=$EPOCHREALTIME
sleep 0.6
press space
sleep 0.4
press f
sleep 0.5
press Return
sleep 1.3
press q
pause_ended=$EPOCHREALTIME
sleep 0.5
press Return
sleep 0.3
ends_quietly typed
if [[ -s $work/typed.keys ]]; then
  echo "recorded: $(tr '\n' ' ' <"$work/typed.keys")"
  read -r spread < <(python3 - "$work/typed.keys" "$title_ended" "$pause_ended" <<'PY'
import sys
moments = {}
for line in open(sys.argv[1]):
    moment, key = line.strip().split(":", 1)
    moments.setdefault(key, []).append(float(moment))
recorded = moments["q"][0] - moments["x"][0]
typed = float(sys.argv[3]) - float(sys.argv[2])
print("%.4f" % abs(recorded - typed))
PY
)
  echo "title's key to the pause's key: recorded and typed differ by ${spread:-?} s"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 0.020 else 1)" "${spread:-9}" ||
    fail "a key ending a wait was recorded ${spread:-?} s off its press (more than 20 ms)"
  "$BOXEL" --headless --time-of-day 12:00:00.00 --keys "@$work/typed.keys" --screenshot "$work/replay.png" \
    >"$work/replay.out" 2>&1 || fail "the replay failed: $(cat "$work/replay.out")"
  cmp -s "$work/typed.png" "$work/replay.png" || fail "the replay's screenshot differs from the typed run's"
else
  fail "the typed run recorded no keys"
fi

# --- Desktop scale 2: the same 1280 x 960 pixels as a 640 x 480 desktop ------------------------
start_weston 2 1280 960

run_held window2 --window --scale 1
capture window2
shows window2 640 480
ends_quietly window2

run_held full2
capture full2
shows full2 1280 960 0 0

# The compositor goes away under the full-screen run.
kill "$weston_pid"
if wait_until ended "$pid"; then
  wait "$pid"
  status=$?
  [[ $status == 5 ]] || fail "the run ended with status $status when the compositor went away, expected 5"
  lines=$(wc -l <"$work/full2.err")
  [[ $lines == 1 ]] || fail "the lost compositor gave $lines lines on standard error: $(cat "$work/full2.err")"
  case "$(head -n 1 "$work/full2.err")" in
    "boxel: Illegal function call in display: the connection to Wayland display $WAYLAND_DISPLAY was lost") ;;
    *) fail "unexpected message for the lost compositor: $(head -n 1 "$work/full2.err")" ;;
  esac
  echo "compositor gone: $(head -n 1 "$work/full2.err")"
else
  fail "the run went on for 30 s after its compositor went away"
fi

finish "window and full screen on Weston at scales 1 and 2 show the headless screen; Alt+Enter; a typed session replays; prompt keys; a lost compositor is status 5"
