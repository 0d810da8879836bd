#!/usr/bin/env bash
# Screensaver mode on sway's layer shell (headless backend, pixman, desktop scale 1.5):
# - `--root` is the desktop's background: alone on the output it shows the screen exactly, a
#   normal window opened later lies over it (its own picture shows where it is), and once the
#   window is gone the background is whole again;
# - the screensaver line of docs/screensaver.md, run by swayidle as written (with a picture held
#   for the check): after the idle time `--overlay` covers the normal window with its picture;
#   a key typed (wtype) is the user coming back, and swayidle's resume line ends it.
# Sway's own background client (swaybg) draws on the background layer too, above a later
# surface there: it is ended, as a user who draws the background with Boxel leaves it out.
#
# Usage: bash wayland_sway_layers.sh path/to/boxel     (needs sway, swaymsg, swayidle, wtype, grim, python3)

set -u
BOXEL=${1:?usage: wayland_sway_layers.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools sway swaymsg swayidle wtype grim python3 pgrep

# Screensaver mode skips the title: its held screen is the headless run's with the title's key at 0.
"$BOXEL" --headless --mute --time-of-day 12:00:00.00 --keys "0:x,1:Enter" --screenshot "$work/saver.png" \
  >"$work/headless.out" 2>&1 || fail "the headless run failed: $(cat "$work/headless.out")"
"$BOXEL" --headless --mute --time-of-day 01:02:03.00 --keys "1:x,1:Enter" --screenshot "$work/window.png" \
  >"$work/headless.out" 2>&1 || fail "the headless run failed: $(cat "$work/headless.out")"

start_sway 1680 1050 1.5
for swaybg in $(pgrep -x swaybg); do
  grep -qzx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "/proc/$swaybg/environ" 2>/dev/null && kill "$swaybg"
done
swaymsg 'for_window [title="^Boxel$"] floating enable' >/dev/null

# captured NAME PNG [X Y W H]: the screen now shows PNG's screen exactly, as the whole output's
# picture or at the given place.
captured() {
  local name=$1 png=$2 result
  shift 2
  grim -t ppm "$work/$name.ppm"
  (($# == 4)) || set -- 140 0 1400 1050
  result=$(python3 "$e2e_helpers/exact_picture.py" "$work/$name.ppm" "$png" "$3" "$4" "$1" "$2")
  echo "$name: $result"
  [[ $result == "exact at"* ]] || fail "$name: $result"
}

# A normal window over Boxel's background. It lets the desktop go idle, as most windows do
# (SDL's own default keeps it awake).
open_window() {
  SDL_VIDEO_ALLOW_SCREENSAVER=1 "$BOXEL" --window --scale 1 --mute --time-of-day 01:02:03.00 --keys "1:x,1:Enter" \
    </dev/null >"$work/window.out" 2>"$work/window.err" &
  window_pid=$!
  started_pids+=("$window_pid")
  window_placed() {
    kill -0 "$window_pid" 2>/dev/null || return 0
    window_place=$(swaymsg -t get_tree | python3 "$e2e_helpers/sway_picture.py" 1.5)
    [[ -n $window_place ]]
  }
  window_place=
  wait_until -t 30 window_placed
  kill -0 "$window_pid" 2>/dev/null || fail "the window's run ended early: $(cat "$work/window.err")"
  sleep 2  # its picture held
}

# --- The background -------------------------------------------------------------------------
"$BOXEL" --root --time-of-day 12:00:00.00 --keys 1:Enter </dev/null >"$work/root.out" 2>"$work/root.err" &
root_pid=$!
started_pids+=("$root_pid")
sleep 3
kill -0 "$root_pid" 2>/dev/null || fail "--root ended early: $(cat "$work/root.err")"
captured background "$work/saver.png"
open_window
# A floating window's place in sway's tree is rounded to whole units: its picture is looked for
# within a device pixel of where the tree puts it.
read -r wx wy ww wh <<<"$window_place"
grim -t ppm "$work/window-over-background.ppm"
window_result=
for dy in 0 -1 1; do
  for dx in 0 -1 1; do
    window_result=$(python3 "$e2e_helpers/exact_picture.py" "$work/window-over-background.ppm" "$work/window.png" \
      "$ww" "$wh" $((wx + dx)) $((wy + dy)))
    [[ $window_result == "exact at"* ]] && break 2
  done
done
echo "window-over-background: $window_result"
[[ $window_result == "exact at"* ]] || fail "window-over-background: $window_result"
kill "$window_pid"
wait "$window_pid" 2>/dev/null
sleep 1
captured background-again "$work/saver.png"
kill "$root_pid"
wait "$root_pid"
status=$?
[[ $status == 143 ]] || fail "--root ended with status $status on SIGTERM, expected 143: $(cat "$work/root.err")"
[[ -s $work/root.err ]] && fail "--root wrote to standard error: $(cat "$work/root.err")"

# --- The screensaver, as swayidle runs it ---------------------------------------------------
open_window
pidfile=$work/saver.pid
swayidle -w timeout 2 "$BOXEL --overlay --time-of-day 12:00:00.00 --keys 1:Enter & echo \$! >$pidfile" \
  resume "kill \$(cat $pidfile)" >"$work/swayidle.out" 2>&1 &
started_pids+=("$!")
for ((tenths = 0; tenths < 100; tenths++)); do
  [[ -s $pidfile ]] && break
  sleep 0.1
done
if [[ -s $pidfile ]]; then
  saver_pid=$(cat "$pidfile")
  started_pids+=("$saver_pid")
  sleep 3
  captured overlay "$work/saver.png"
  # The user comes back: a key. Swayidle's resume line sends the screensaver SIGTERM (which it
  # starts blocked in the commands it runs).
  wtype x
  if ended_within "$saver_pid" 100; then
    echo "the user came back: the screensaver ended"
  else
    fail "the screensaver still ran 10 s after a key was typed"
    kill "$saver_pid"
    ended_within "$saver_pid" 100 && echo "(SIGTERM sent by hand ended it)"
  fi
else
  fail "swayidle started no screensaver: $(cat "$work/swayidle.out")"
fi

finish "on sway --root is the background under a normal window and --overlay covers it after swayidle's idle time until a key comes, each exactly Boxel's picture at scale 1.5"
