#!/usr/bin/env bash
# The display taken away from under a window run that records all four outputs:
#   server   the X server killed: Boxel's own one-line fatal error naming the display, status
#            5, and nothing left behind (no output, no temporary file);
#   killed   the connection closed by another client (xdotool windowkill): a closed window,
#            status 0, every output written;
#   destroy  the window destroyed by another client (XDestroyWindow): the same.
#
# Usage: bash faults_display_lost.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_display_lost.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools xdotool python3
start_xvfb

# start_recorded NAME: a window run recording everything into $work/NAME/.
start_recorded() {
  mkdir "$work/$1"
  start_window --window --scale 2 --keys 0:x,0.2:S --gif "$work/$1/rec.gif" --wav "$work/$1/tones.wav" \
    --record-keys "$work/$1/keys" --screenshot "$work/$1/shot.png"
  sleep 1
}

# wait_status: sets status to the run's exit status, or empty when it is still running at the
# deadline of wait_until.
wait_status() {
  status=
  if wait_until ended "$pid"; then
    wait "$pid"
    status=$?
  else
    kill -KILL "$pid"
  fi
}

# A window taken away by another client ends the run as a closed window does.
destroy_window() {
  python3 - "$window" <<'PY'
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
x11.XDestroyWindow(display, int(sys.argv[1]))
x11.XSync(display, 0)
x11.XCloseDisplay(display)
PY
}
for case in killed destroy; do
  start_recorded "$case"
  if [[ $case == killed ]]; then xdotool windowkill "$window"; else destroy_window; fi
  wait_status
  [[ $status == 0 ]] || fail "$case: status ${status:-none (still running)}, expected 0: $(tr '\n' '|' <"$work/err")"
  [[ -z $(cat "$work/err") ]] || fail "$case: wrote to standard error: $(tr '\n' '|' <"$work/err")"
  files=$(cd "$work/$case" && ls -A | tr '\n' ' ')
  [[ $files == "keys rec.gif shot.png tones.wav " ]] || fail "$case: the outputs are $files"
  echo "$case: status $status, outputs $files"
done

# The X server killed under the window.
start_recorded server
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
wait_status
[[ $status == 5 ]] || fail "server: status ${status:-none (still running)}, expected 5"
[[ $(cat "$work/err") == "boxel: Illegal function call in display: the connection to X display $DISPLAY was lost" ]] ||
  fail "server: unexpected message: $(tr '\n' '|' <"$work/err")"
[[ -z $(ls -A "$work/server") ]] || fail "server: left behind: $(ls -A "$work/server" | tr '\n' ' ')"
echo "server: status $status: $(cat "$work/err")"

finish "a lost display is a fatal error, a window taken away a closed window"
