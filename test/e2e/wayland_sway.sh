#!/usr/bin/env bash
# Boxel on sway, the compositor of the tiling desktops, on its headless backend (drawn by
# pixman, no input devices) as an unprivileged user: keys come from wtype's virtual keyboards,
# the screen from grim.
#   held key     a virtual keyboard's key held down as the window gains the keyboard (Boxel
#                held up meanwhile, so that the press comes first) is no crash, and keys typed
#                after it are acted on;
#   typed        with a virtual keyboard present from before Boxel started, a session typed
#                with wtype is acted on and recorded, and replays headless to the same screen;
#   frozen       a stop signal ends the run with every output written while the compositor is
#                stopped (SIGSTOP), at start-up and in the run; the time from the signal to the
#                end is printed;
#   full         full screen shows the headless run's screen at every screen pixel's centre;
#   gone         the compositor killed under the run: status 5 and Boxel's one line.
#
# Usage: bash wayland_sway.sh path/to/boxel     (needs sway, swaymsg, wtype, grim, python3)

set -u
BOXEL=${1:?usage: wayland_sway.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
quiet_wayland_library_leaks
need_tools sway swaymsg wtype grim python3 cmp

options=(--mute --time-of-day 12:00:00.00)
start_sway 1280 960

# A virtual keyboard that stays: the seat keeps a keyboard between the short-lived ones of
# the wtype commands below, so that each key reaches the window's keyboard as it is pressed.
keep_keyboard() {
  wtype -s 100000000 &
  started_pids+=("$!")
  sleep 0.5
}
type_key() { wtype -k "$1"; }
capture_output() { grim -t ppm "$1"; }

# --- A key held as the window gains the keyboard ----------------------------------------------
# No keyboard on the seat yet: wtype's keyboard brings it, with its key already down, while
# Boxel is stopped; the window's keyboard then starts with that key held.
"$BOXEL" --window --scale 2 "${options[@]}" --record-keys "$work/held.keys" </dev/null >"$work/held.out" \
  2>"$work/held.err" &
pid=$!
started_pids+=("$pid")
wait_until sway_focused Boxel || fail "held: no Boxel window got the focus"
kill -STOP "$pid"
wtype -P x -s 3000 -p x &
presser=$!
sleep 1
kill -CONT "$pid"
wait "$presser"
sleep 0.5
if kill -0 "$pid" 2>/dev/null; then
  keep_keyboard
  type_key x
  sleep 0.5
  end_with_escape held
  grep -q ':x$' "$work/held.keys" 2>/dev/null || fail "held: the x typed after the held key was not recorded"
else
  wait "$pid"
  fail "held: Boxel ended with status $? when a key was held as its window gained the keyboard"
fi

# --- A typed session, with a virtual keyboard from before Boxel started ----------------------
"$BOXEL" --window --scale 2 "${options[@]}" --record-keys "$work/typed.keys" --screenshot "$work/typed.png" \
  </dev/null >"$work/typed.out" 2>"$work/typed.err" &
pid=$!
started_pids+=("$pid")
wait_until sway_focused Boxel || fail "typed: no Boxel window got the focus"
sleep 0.5
for key in x space f Return q Return; do
  type_key "$key"
  sleep 0.4
done
end_with_escape typed
recorded=$(cut -d: -f2- "$work/typed.keys" 2>/dev/null | tr '\n' ' ')
echo "typed: recorded $recorded"
[[ $recorded == "x Space f Enter q Enter Esc "* ]] || fail "typed: recorded '$recorded', not the keys typed"
"$BOXEL" --headless --time-of-day 12:00:00.00 --keys "@$work/typed.keys" --screenshot "$work/replay.png" \
  >"$work/replay.out" 2>&1 || fail "typed: the replay failed: $(cat "$work/replay.out")"
cmp -s "$work/typed.png" "$work/replay.png" || fail "typed: the replay's screenshot differs from the typed run's"

# --- Stop signals while the compositor is stopped ---------------------------------------------
for case in "start-up TERM" "run INT" "run HUP"; do
  stop_while_frozen "$sway_pid" $case
done

# --- Full screen, then the compositor killed under it -----------------------------------------
held_screen "$work/held.png" "${options[@]}"
"$BOXEL" "${options[@]}" --keys "1:x,1:Enter" </dev/null >"$work/full.out" 2>"$work/full.err" &
pid=$!
started_pids+=("$pid")
# The picture is held once the program's clock reaches the Enter (a second on a quiet machine).
full_shown() {
  grim -t ppm "$work/full.ppm" &&
    python3 "$e2e_helpers/screen_in_capture.py" "$work/full.ppm" "$work/held.png" 1280 960 0 0 >/dev/null
}
wait_until full_shown
shows_screen full "$work/full.ppm" "$work/held.png" 1280 960 0 0
kill "$sway_pid"
expect_compositor_lost full

finish "sway: a key held as the window gains the keyboard; a typed session acted on, recorded and replayed; full screen exact; a lost compositor is status 5; stop signals against a stopped compositor"
