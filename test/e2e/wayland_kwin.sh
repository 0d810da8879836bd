#!/usr/bin/env bash
# Boxel on kwin, KDE's compositor, on its X11 backend in a private X server (its output an X
# window, its keyboard and pointer the X server's, driven with xdotool; a copy of its binary
# where the container refuses the binary's file capability, see start_kwin):
#   toggles   started full screen or in a window, with the pointer over it: x, then Alt+Enter
#             both ways; each full screen, and the window of --scale 2, shows the headless
#             run's screen exactly, and Escape ends the run with status 0;
#   frozen    a stop signal ends the run with every output written while kwin is stopped
#             (SIGSTOP), at start-up and in the run; the time to the end is printed;
#   gone      the compositor killed under a full-screen run once its picture shows: status 5
#             and Boxel's one line;
#   pointer   full screen and in a window, the pointer moved over the picture and a click: the
#             pointer enters Boxel's window, the click reaches it (nothing falls through to what
#             lies behind), and SDL sets the cursor for that entry, none full screen and its
#             arrow in a window. kwin shows its pointer as its X window's cursor, outside any
#             capture, so the protocol log of the client (WAYLAND_DEBUG) is what tells it.
#
# Usage: bash wayland_kwin.sh path/to/boxel     (needs kwin_wayland, dbus-run-session, Xvfb, xdotool)

set -u
BOXEL=${1:?usage: wayland_kwin.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
quiet_wayland_library_leaks
need_tools kwin_wayland dbus-run-session xdotool xwd python3

start_kwin 1280 960
type_key() { DISPLAY=$kwin_x xdotool key "$1"; }
capture_output() { xwd -silent -display "$kwin_x" -root >"$1"; }
toggles_exact "$kwin_x" 1280 960

for case in "start-up TERM" "run TERM"; do
  stop_while_frozen "$kwin_pid" $case
done

# pointer_taken NAME CURSOR ARGUMENT...: Boxel with ARGUMENTs, the pointer over the middle of the
# output (the picture's, full screen or in the window kwin centres) and a click; CURSOR is "nil"
# (hidden) or "wl_surface" (an image), as SDL must set it for the pointer's entry.
pointer_taken() {
  local name=$1 cursor=$2 log=$work/pointer-$1.log serial
  shift 2
  WAYLAND_DEBUG=client "$BOXEL" "$@" --mute --time-of-day 12:00:00.00 </dev/null >"$work/pointer-$name.out" \
    2>"$log" &
  pid=$!
  started_pids+=("$pid")
  # From the output's corner (outside a window, over a full-screen picture's edge) to the middle:
  # the window may be placed or shown late on a loaded machine, and only a move into it makes
  # the compositor tell it of the pointer.
  entered() {
    DISPLAY=$kwin_x xdotool mousemove 1 1 sleep 0.1 mousemove 640 480
    grep -q 'wl_pointer@[0-9]*\.enter(' "$log"
  }
  if ! wait_until entered; then
    fail "pointer-$name: the pointer over the picture never entered Boxel's window"
  else
    sleep 0.5
    DISPLAY=$kwin_x xdotool click 1
    wait_until grep -q 'wl_pointer@[0-9]*\.button(' "$log" || fail "pointer-$name: a click on the picture did not reach Boxel"
    serial=$(grep -o 'wl_pointer@[0-9]*\.enter([0-9]*' "$log" | tail -n 1 | sed 's/.*(//')
    if grep -o "wl_pointer@[0-9]*\.set_cursor($serial, [a-z_]*" "$log" | tail -n 1 | grep -q "$cursor\$"; then
      echo "pointer-$name: entered (serial $serial), cursor $cursor"
    else
      fail "pointer-$name: SDL did not leave the cursor $cursor for the pointer's entry $serial"
    fi
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null
}
pointer_taken full nil
pointer_taken window wl_surface --window --scale 2

lost_under_run "$kwin_pid" "$kwin_x" 1280 960

finish "kwin: Alt+Enter both ways from either start, exact; the pointer taken, hidden full screen, a click received; a lost compositor is status 5; stop signals against a stopped kwin"
