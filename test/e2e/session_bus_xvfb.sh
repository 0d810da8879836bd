#!/usr/bin/env bash
# A run in a session without a message bus starts none. SDL asks for the session bus as it
# starts, and the bus library, finding no address, would launch one for the X display
# (dbus-launch --autolaunch and a dbus-daemon that outlive Boxel): a screensaver started by the
# daemon, or a run from a bare X session, must leave no such process behind. Checked for
# --root, --window-id and --window on a private X server, with no DBUS_SESSION_BUS_ADDRESS, an
# empty runtime directory and a home of the test's own: while Boxel draws and after SIGTERM
# ended it, no bus process runs with that home, and no bus address was saved in it.
#
# Usage: bash session_bus_xvfb.sh path/to/boxel     (needs Xvfb, a C compiler and libX11)

set -u
BOXEL=${1:?usage: session_bus_xvfb.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools cc xdotool

helper=$work/make_window
if ! cc -O1 -o "$helper" "$here/helpers/make_window.c" -lX11 2>"$work/cc.log"; then
  echo "FAIL: the window helper does not build: $(cat "$work/cc.log")"
  exit 1
fi

start_xvfb
unset XSCREENSAVER_WINDOW DBUS_SESSION_BUS_ADDRESS
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$home XDG_RUNTIME_DIR=$work/runtime

# The bus processes started for this test's home (the bus launcher passes its environment on
# to the daemon it starts), as "PID NAME" lines.
bus_processes() {
  local dir pid name
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    name=$(cat "$dir/comm" 2>/dev/null) || continue
    [[ $name == dbus-launch || $name == dbus-daemon ]] || continue
    { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "HOME=$home" && echo "$pid $name"
  done
}

# Fails with $1 when a bus process runs for this test's home or the home holds a saved bus
# address; ends such processes, which this test started.
expect_no_bus() {
  local found pid
  found=$(bus_processes)
  if [[ -n $found ]]; then
    fail "$1: a message bus runs: $(tr '\n' ' ' <<<"$found")"
    while read -r pid _; do kill "$pid" 2>/dev/null; done <<<"$found"
  fi
  [[ -e $home/.dbus ]] && fail "$1: a bus address was saved in the home: $(find "$home/.dbus" | tr '\n' ' ')"
  rm -rf "$home/.dbus"
}

owner_pid=
if "$helper" create 320 240 >"$work/window" & then
  owner_pid=$!
  started_pids+=("$owner_pid")
fi
wait_until test -s "$work/window"
owned=$(head -n 1 "$work/window")
[[ -n $owned ]] || { echo "FAIL: the owner's window did not appear"; exit 1; }
root=$("$helper" root)

# The window $1 shows the drawing: many colours with red or green.
drawing_in() {
  local tinted
  read -r _ _ _ tinted _ < <("$helper" sample "${1:-0}" 2>/dev/null)
  ((${tinted:-0} >= 20))
}

# Each case: the options, and the window whose picture shows that SDL has started (the
# window Boxel makes itself is found by its name).
cases=(
  "--root|$root"
  "--window-id $owned|$owned"
  "--window --mute|own"
)
for entry in "${cases[@]}"; do
  options=${entry%|*} shown=${entry#*|} failed_before=$failures
  # shellcheck disable=SC2086 # the options are words
  "$BOXEL" $options --keys 0.2:x </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  started_pids+=("$pid")
  [[ $shown == own ]] && shown=$(boxel_window "$pid")
  # SDL asks for the bus as it starts, before the first picture: once the drawing is in the
  # window, any bus it launched is running.
  wait_until drawing_in "$shown" || fail "$options: the drawing did not appear: $(head -n 3 "$work/err")"
  expect_no_bus "$options, while drawing"
  expect_signal_end "$pid" TERM "$options"
  expect_no_bus "$options, after the end"
  [[ -s $work/err ]] && fail "$options: wrote to standard error: $(head -n 3 "$work/err")"
  ((failures == failed_before)) && echo "$options: no message bus started"
done

finish "with no session bus, --root, --window-id and --window start no message bus"
