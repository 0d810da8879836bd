#!/usr/bin/env bash
# Boxel on mutter, GNOME's compositor, nested in a private X server (its output an X window,
# its keyboard and pointer the X server's, driven with xdotool):
#   toggles   started full screen or in a window, with the pointer over it: x, then Alt+Enter
#             both ways; each full screen, and the window of --scale 2, shows the headless
#             run's screen exactly, and Escape ends the run with status 0;
#   frozen    a stop signal ends the run with every output written while mutter is stopped
#             (SIGSTOP), at start-up and in the run; the time to the end is printed;
#   gone      the compositor killed under a full-screen run once its picture shows: status 5
#             and Boxel's one line.
#
# Usage: bash wayland_mutter.sh path/to/boxel     (needs mutter, dbus-run-session, Xvfb, xdotool)

set -u
BOXEL=${1:?usage: wayland_mutter.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
quiet_wayland_library_leaks
need_tools mutter dbus-run-session xdotool xwd python3

start_mutter 1280 960
type_key() { DISPLAY=$mutter_x xdotool key "$1"; }
toggles_exact "$mutter_x" 1280 960

for case in "start-up TERM" "run TERM"; do
  stop_while_frozen "$mutter_pid" $case
done

lost_under_run "$mutter_pid" "$mutter_x" 1280 960

finish "mutter: Alt+Enter both ways from either start, exact; a lost compositor is status 5; stop signals against a stopped mutter"
