# Private display servers for the end-to-end tests and the benchmarks (sourced by e2e_lib.bash
# and bench/*.sh): an X server, Weston on it, openbox on it, each started on names nobody else
# uses (Xvfb picks a free display number, Weston gets a socket and runtime directory of its
# own), so that runs side by side and other people's servers never meet.
#
# The caller sets server_dir, a private directory for the servers' files and logs. Each start
# function waits until its server answers, sets the names a client needs, adds the process to
# server_pids (the caller ends them) and returns 1 with the reason in server_error when the
# server did not come up.

server_pids=()
server_error=

# wait_until [-t SECONDS] COMMAND [ARGUMENT...]: runs COMMAND every 50 ms until it succeeds;
# false when it has not within SECONDS (default 30) of the machine's clock. The deadline only
# keeps a script from hanging: it is far beyond what a loaded machine needs, so that a check
# fails on a fault, never on a slow start.
wait_until() {
  local seconds=30
  if [[ $1 == -t ]]; then
    seconds=$2
    shift 2
  fi
  local whole=${seconds%%.*} fraction=${seconds#*.}
  [[ $seconds == *.* ]] || fraction=0
  fraction=${fraction}000000
  local now=${EPOCHREALTIME/./}
  local deadline=$((now + ${whole:-0} * 1000000 + 10#${fraction:0:6}))
  until "$@"; do
    ((${EPOCHREALTIME/./} < deadline)) || return 1
    sleep 0.05
  done
}

# xvfb_start [WxH[xDEPTH]]: an X server with one screen of that size (default 1280x1024, depth
# 24); sets xvfb_pid and xvfb_display (":N"). The server never resets: by default it resets each
# time its last client leaves, and closes any connection still being set up then, so a program
# starting while a capture (xwd, xprop) ends would find "no display" now and then.
xvfb_start() {
  local screen=${1:-1280x1024}
  [[ $screen == *x*x* ]] || screen+=x24
  rm -f "$server_dir/display"
  Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp -noreset 9>"$server_dir/display" 2>"$server_dir/xvfb.log" &
  xvfb_pid=$!
  server_pids+=("$xvfb_pid")
  # Xvfb writes its display number once it accepts clients.
  xvfb_answered() { [[ -s $server_dir/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
  wait_until xvfb_answered
  if [[ ! -s $server_dir/display ]]; then
    server_error="Xvfb did not start: $(tail -n 5 "$server_dir/xvfb.log")"
    return 1
  fi
  xvfb_display=":$(head -n 1 "$server_dir/display")"
}

# weston_start XDISPLAY WIDTH HEIGHT SCALE [xwayland]: Weston, a Wayland compositor, drawn on
# the processor (pixman) by its X11 backend into X display XDISPLAY, whose WIDTH x HEIGHT screen
# its one output fills at desktop scale SCALE; its shell shows a plain background (0x203040)
# and no panel; with `xwayland`, also its X server for X clients. Returns once the shell has
# drawn the background: until then a full-screen window may be given the wrong size. Sets
# weston_pid, weston_socket, weston_runtime (the XDG_RUNTIME_DIR its socket is in) and, with
# XWayland, xwayland_display.
weston_start() {
  local x=$1 width=$2 height=$3 scale=$4 with=${5:-}
  weston_runtime=$server_dir/runtime
  mkdir -p "$weston_runtime"
  chmod 700 "$weston_runtime"
  printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff203040\npanel-position=none\n' >"$server_dir/weston.ini"
  weston_socket=boxel-$$-$RANDOM
  local extra=()
  [[ $with == xwayland ]] && extra=(--xwayland)
  DISPLAY=$x XDG_RUNTIME_DIR=$weston_runtime weston --backend=x11-backend.so --use-pixman \
    --socket="$weston_socket" --width=$((width / scale)) --height=$((height / scale)) --scale="$scale" \
    --config="$server_dir/weston.ini" "${extra[@]}" >"$server_dir/weston.log" 2>&1 &
  weston_pid=$!
  server_pids+=("$weston_pid")
  # Up once its socket is there and its window is on the X server ...
  weston_up() {
    [[ -S $weston_runtime/$weston_socket ]] && DISPLAY=$x xwininfo -root -children 2>/dev/null | grep -q Weston
  }
  if ! wait_until weston_up; then
    server_error="weston did not start: $(tail -n 5 "$server_dir/weston.log")"
    return 1
  fi
  # ... and ready once the shell's own client has drawn the background, which also tells the
  # shell the output's layout. (The screen's last pixel is never under a window.)
  weston_background() {
    xwd -silent -display "$x" -root | python3 "$(dirname "${BASH_SOURCE[0]}")/helpers/xwd_image.py" pixel -1 -1 |
      grep -qx 203040
  }
  if ! wait_until weston_background; then
    server_error="weston's shell drew no background: $(tail -n 5 "$server_dir/weston.log")"
    return 1
  fi
  xwayland_display=
  if [[ $with == xwayland ]]; then
    xwayland_named() {
      xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$server_dir/weston.log" | head -n 1)
      [[ -n $xwayland_display ]]
    }
    if ! wait_until xwayland_named; then
      server_error="weston started no XWayland: $(tail -n 5 "$server_dir/weston.log")"
      return 1
    fi
  fi
}

# openbox_start XDISPLAY: the window manager openbox (its own defaults, no session manager) on
# X display XDISPLAY, up once it has announced itself on the root window; sets openbox_pid.
openbox_start() {
  local x=$1
  DISPLAY=$x openbox --sm-disable --config-file /dev/null >"$server_dir/openbox.log" 2>&1 &
  openbox_pid=$!
  server_pids+=("$openbox_pid")
  openbox_up() { DISPLAY=$x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  if ! wait_until openbox_up; then
    server_error="openbox did not start: $(tail -n 5 "$server_dir/openbox.log")"
    return 1
  fi
}
