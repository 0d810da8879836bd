#!/usr/bin/env bash
# A compositor that goes away, or stops, at any step of Boxel's start on Wayland. Between Boxel
# and Weston stands helpers/wayland_cut.py, which passes everything on until Boxel's connection
# (the second it makes: the first only asks whether the compositor answers) has sent a chosen
# number of requests, then goes away as a killed compositor does, or freezes as a stopped one
# does. The moments tried run from the first request through SDL's start, the window's making
# and its first pictures, for a window (decorated by libdecor) and for full screen (no
# decorations), whose start-ups take different paths, and for `--root` as a layer of the desktop
# on sway (Weston has no desktop layers), whose connection is its own and the first it makes:
#   gone     the run ends with status 5 and Boxel's one line naming the display: no crash, no
#            endless wait (a run still going after 30 s fails);
#   frozen   SIGTERM ends the run by the signal within 10 s (a loaded machine), its screenshot
#            written (the screen as it stands: black before the first picture).
#
# Usage: bash wayland_start_cut.sh path/to/boxel     (needs Xvfb, weston, sway, xwd, python3)

set -u
BOXEL=${1:?usage: wayland_start_cut.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
quiet_wayland_library_leaks
need_tools weston sway xwd python3

start_weston 1 640 480
export WAYLAND_DISPLAY=cut XDG_RUNTIME_DIR=$weston_runtime
socket=$weston_runtime/cut
compositor=$weston_runtime/$weston_socket
connection=2

# through MODE REQUESTS: the stand-in compositor, cutting (MODE gone or freeze) after REQUESTS
# requests of Boxel's connection (number $connection), or never (0), counting them into
# $work/counts (written as it ends, or freezes); sets proxy.
through() {
  rm -f "$socket" "$work/counts"
  python3 "$e2e_helpers/wayland_cut.py" "$socket" "$compositor" "$connection" "$2" "$work/counts" "$1" &
  proxy=$!
  started_pids+=("$proxy")
  listening() { [[ -S $socket ]]; }
  wait_until listening || fail "the stand-in compositor did not start"
}
end_proxy() {
  kill "$proxy" 2>/dev/null
  wait "$proxy" 2>/dev/null
}

# start_run NAME KIND: Boxel drawing for ever (KIND window or full), its screenshot to be
# $work/NAME.png; sets pid.
start_run() {
  local name=$1 options=(--mute --keys 0:x --screenshot "$work/$1.png")
  [[ $2 == window ]] && options+=(--window --scale 1)
  [[ $2 == root ]] && options+=(--root)
  "$BOXEL" "${options[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  started_pids+=("$pid")
}

for kind in window full root; do
  if [[ $kind == root ]]; then
    start_sway 640 480
    compositor=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
    export WAYLAND_DISPLAY=cut
    socket=$XDG_RUNTIME_DIR/cut
    connection=1
  fi
  # How many requests a run makes in its first second and a half: the moments tried lie in the
  # first half of them, every one at first (SDL's start), then spread out.
  through gone 0
  start_run "$kind-count" "$kind"
  sleep 1.5
  kill "$pid"
  wait "$pid" 2>/dev/null
  end_proxy
  made=$(sed -n "${connection}p" "$work/counts")
  echo "$kind: $made requests in the first 1.5 s"
  if [[ -z $made ]] || ((made < 40)); then
    fail "$kind: the run made ${made:-no} requests through the stand-in compositor"
    continue
  fi
  last=$((made / 2))
  moments=$(seq 1 30; seq 32 $(((last - 30) / 25 + 1)) "$last")
  for cut in $moments; do
    through gone "$cut"
    start_run "$kind-gone-$cut" "$kind"
    if ! wait_until ended "$pid"; then
      fail "$kind: the compositor gone at request $cut: the run went on for 30 s"
      kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    end_proxy
    if [[ $status != 5 || $(cat "$work/$kind-gone-$cut.err") != \
      "boxel: Illegal function call in display: the connection to Wayland display cut was lost" ]]; then
      fail "$kind: the compositor gone at request $cut: status $status: $(tr '\n' '|' <"$work/$kind-gone-$cut.err")"
    fi
  done
  for cut in 1 3 8 15 25 40 $last; do
    through freeze "$cut"
    start_run "$kind-frozen-$cut" "$kind"
    frozen() { [[ -e $work/counts ]]; }
    wait_until frozen || fail "$kind: the stand-in compositor did not freeze at request $cut"
    sleep 0.2  # Boxel waiting on it
    kill -TERM "$pid"
    if ! wait_until -t 10 ended "$pid"; then
      fail "$kind: the compositor frozen at request $cut: the run still went on 10 s after SIGTERM"
      kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    end_proxy
    [[ $status == 143 ]] ||
      fail "$kind: the compositor frozen at request $cut: status $status after SIGTERM: $(tr '\n' '|' <"$work/$kind-frozen-$cut.err")"
    [[ -s $work/$kind-frozen-$cut.png ]] || fail "$kind: the compositor frozen at request $cut: no screenshot written"
  done
  echo "$kind: gone at $(wc -w <<<"$moments") moments, frozen at 7"
done
finish "a compositor gone or frozen at each step of the start"
