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
#             and Boxel's one line.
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
toggles_exact "$kwin_x" 1280 960

for case in "start-up TERM" "run TERM"; do
  stop_while_frozen "$kwin_pid" $case
done

lost_under_run "$kwin_pid" "$kwin_x" 1280 960

finish "kwin: Alt+Enter both ways from either start, exact; a lost compositor is status 5; stop signals against a stopped kwin"
