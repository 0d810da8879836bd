#!/usr/bin/env bash
# Boxel on mutter, GNOME's compositor, nested in a private X server (its output an X window,
# its keyboard and pointer the X server's, driven with xdotool):
#   toggles   started full screen or in a window, with the pointer over it: x, then Alt+Enter
#             both ways; each full screen, and the window of --scale 2, shows the headless
#             run's screen exactly, and Escape ends the run with status 0;
#   gone      the compositor killed under the run: status 5 and Boxel's one line;
#   frozen    a stop signal ends the run with every output written while mutter is stopped
#             (SIGSTOP), at start-up and in the run; the time to the end is printed.
#
# Usage: bash wayland_mutter.sh path/to/boxel     (needs mutter, dbus-run-session, Xvfb, xdotool)

set -u
BOXEL=${1:?usage: wayland_mutter.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools mutter dbus-run-session xdotool xwd python3

options=(--mute --time-of-day 12:00:00.00 --keys "1:x,1:Enter")
start_mutter 1280 960
type_key() { DISPLAY=$mutter_x xdotool key "$1"; }
capture() { xwd -silent -display "$mutter_x" -root >"$work/$1.xwd"; }
held_screen "$work/held.png" --time-of-day 12:00:00.00

# shows NAME FULL: the capture NAME shows the held screen full screen (FULL 1) or as a window.
# The pointer is moved off the window's picture first: mutter draws it into its output.
shows() {
  DISPLAY=$mutter_x xdotool mousemove 0 0
  sleep 0.5
  capture "$1"
  if (($2)); then
    shows_screen "$1" "$work/$1.xwd" "$work/held.png" 1280 960 0 0
  else
    shows_screen "$1" "$work/$1.xwd" "$work/held.png" 640 480
  fi
}

for start in full window; do
  arguments=()
  full=1
  [[ $start == window ]] && arguments=(--window --scale 2) full=0
  "$BOXEL" "${arguments[@]}" "${options[@]}" </dev/null >"$work/$start.out" 2>"$work/$start.err" &
  pid=$!
  started_pids+=("$pid")
  sleep 3
  shows "$start" "$full"
  for toggle in 1 2; do
    # SDL moves the pointer back after a change to or from full screen only while it is over
    # the window: it is put there.
    DISPLAY=$mutter_x xdotool mousemove 640 480
    sleep 0.3
    type_key alt+Return
    sleep 1.5
    full=$((1 - full))
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      fail "$start: Alt+Enter $toggle ended the run with status $?"
      continue 2
    fi
    # A run started full screen makes a window of the largest size that fits the output, which
    # its decorations then push partly off it: that window's picture is not compared.
    [[ $start == full && $full == 0 ]] || shows "$start-$toggle" "$full"
  done
  end_with_escape "$start"
done

"$BOXEL" "${options[@]}" </dev/null >"$work/gone.out" 2>"$work/gone.err" &
pid=$!
started_pids+=("$pid")
sleep 3
kill "$mutter_pid"
expect_compositor_lost gone

start_mutter 1280 960
for case in "start-up TERM" "run TERM"; do
  stop_while_frozen "$mutter_pid" $case
done

finish "mutter: Alt+Enter both ways from either start, exact; a lost compositor is status 5; stop signals against a stopped mutter"
