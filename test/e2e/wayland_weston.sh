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
# Under the sanitizers: the Wayland libraries' own leaks are suppressed (compositors.bash).
quiet_wayland_library_leaks
need_tools weston xdotool xwd python3 cmp

# The screen held by an Enter pause, with its colours fixed by the time of day and keys.
options=(--mute --time-of-day 12:00:00.00 --keys "1:x,1:Enter")
"$BOXEL" --headless "${options[@]}" --screenshot "$work/held.png" >"$work/headless.out" 2>&1 ||
  fail "the headless run failed: $(cat "$work/headless.out")"

capture() { xwd -silent -display "$weston_x" -root >"$work/$1.xwd"; }

# shown NAME W H [X Y]: sets result to what the capture NAME shows of the held screen as a
# W x H picture (at X, Y, or anywhere): "found at X Y", or what differs.
shown() {
  local name=$1
  shift
  result=$(python3 "$here/helpers/screen_in_capture.py" "$work/$name.xwd" "$work/held.png" "$@")
}

# held_shows NAME W H [X Y]: captures the screen as NAME until it shows the held screen as
# `shows` asks (a run may still be starting, or a window changing size, on a loaded machine),
# then says what the last capture showed.
held_shows() {
  local name=$1 result
  shift
  # A second between looks: each look reads a whole capture.
  held_seen() {
    sleep 1
    capture "$name"
    shown "$name" "$@"
  }
  wait_until held_seen "$@"
  echo "$name: $result"
  [[ $result == "found at"* ]] || fail "$name: $result"
}

# run_held NAME ARGUMENT...: starts Boxel with the options above and ARGUMENTs; sets pid. (The
# picture is held at 1 s of its clock: held_shows waits for it.)
run_held() {
  local name=$1
  shift
  "$BOXEL" "$@" "${options[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  started_pids+=("$pid")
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
held_shows window 640 480
# Alt+Enter to full screen and back: the 4:3 picture fills the 4:3 output, then a window again.
DISPLAY=$weston_x xdotool key alt+Return
held_shows toggled 1280 960 0 0
DISPLAY=$weston_x xdotool key alt+Return
held_shows back 640 480
ends_quietly window

run_held full
held_shows full 1280 960 0 0
ends_quietly full

# A typed session, recorded. The title and the Enter pause wait for a key; the moments recorded
# for the keys that end them lie as far apart as the presses did.
"$BOXEL" --window --scale 2 --mute --time-of-day 12:00:00.00 --record-keys "$work/typed.keys" \
  --screenshot "$work/typed.png" </dev/null >"$work/typed.out" 2>"$work/typed.err" &
pid=$!
started_pids+=("$pid")
# Keys go to the window Weston has given the keyboard: wait for the window, in the middle of
# the output, to cover the background there.
window_shown() {
  [[ $(xwd -silent -display "$weston_x" -root | python3 "$e2e_helpers/xwd_image.py" pixel 640 480) != 203040 ]]
}
wait_until window_shown || fail "the typed session's window did not appear"
sleep 0.5  # and to have the keyboard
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
held_shows window2 640 480
ends_quietly window2

run_held full2
held_shows full2 1280 960 0 0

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
