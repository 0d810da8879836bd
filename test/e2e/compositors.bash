# Wayland compositors of the big desktops started for the end-to-end scripts, beside the Weston
# of e2e_lib.bash: sway on its headless backend, mutter and kwin nested in a private X server.
# Sourced by e2e_lib.bash (not run: its name does not end in .sh). Each start_* exports
# WAYLAND_DISPLAY and a private XDG_RUNTIME_DIR for the programs started after it, unsets
# DISPLAY and SDL_VIDEODRIVER (so that Boxel finds only Wayland), and adds the compositor to
# started_pids, which the EXIT trap ends.

# The user a compositor runs as when the script runs as root: sway refuses to run as root, and a
# desktop's compositor is a user's program anyway. Boxel and the tools stay root: root reaches
# the compositor's socket in a directory of that user's.
compositor_user=nobody

# compositor_runtime NAME: makes $work/NAME, the compositor's XDG_RUNTIME_DIR (mode 700, owned
# by the compositor's user) and prints its path. $work itself is opened for passing through.
compositor_runtime() {
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  if ((EUID == 0)); then
    chmod o+x "$work"
    chown "$compositor_user:" "$dir"
  fi
  echo "$dir"
}

# compositor_user_command: sets as_user to the words that run a command as the compositor's user
# (as root; otherwise none: the user running the script).
compositor_user_command() {
  as_user=()
  ((EUID == 0)) && as_user=(setpriv --reuid="$compositor_user" --regid="$(id -g "$compositor_user")" --clear-groups)
  return 0
}

# wait_for_socket DIR TENTHS [NAME]: waits up to TENTHS tenths of a second for the Wayland
# socket NAME (default: the first wayland-N) in DIR; prints its name.
wait_for_socket() {
  local dir=$1 tenths=$2 name=${3:-wayland-*}
  socket_in() {
    local socket
    for socket in "$dir"/$name; do
      [[ -S $socket ]] && { found_socket=$(basename "$socket"); return 0; }
    done
    return 1
  }
  found_socket=
  wait_until -t "$((tenths / 10)).$((tenths % 10))" socket_in && echo "$found_socket"
}

# compositor_started NAME DIR PID LOG [SOCKET]: waits up to 30 s for the compositor's socket (named
# SOCKET, or the first wayland-N) and exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR for it; ends
# the script as failed when none came.
compositor_started() {
  local name=$1 dir=$2 pid=$3 log=$4 socket
  if ! socket=$(wait_for_socket "$dir" 300 "${5:-}") || ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $name did not start: $(tail -n 5 "$log")"
    exit 1
  fi
  export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$dir
  unset DISPLAY SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
}

# start_sway WIDTH HEIGHT [SCALE]: starts sway on its headless backend (drawn on the processor
# by pixman, no input devices) with one output of WIDTH x HEIGHT pixels at desktop scale SCALE
# (default 1), as an unprivileged user when run as root, and waits until its IPC answers.
# Exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK (for swaymsg); sway_pid is its process.
# Keys come from wtype (a virtual keyboard), the screen from grim. Windows are not tiled with
# gaps or titles: a window of sway's fills the output but for a 1-pixel border.
sway_pid=
start_sway() {
  local width=$1 height=$2 scale=${3:-1} dir
  need_tools sway swaymsg setpriv
  dir=$(compositor_runtime sway-runtime)
  compositor_user_command
  cat >"$dir/config" <<CONFIG
output HEADLESS-1 mode ${width}x${height} position 0 0 scale $scale bg #203040 solid_color
default_border pixel 1
xwayland disable
CONFIG
  chmod 644 "$dir/config"
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" BOXEL_E2E_RUN="$BOXEL_E2E_RUN" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    "${as_user[@]}" sway --config "$dir/config" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  started_pids+=("$sway_pid")
  compositor_started sway "$dir" "$sway_pid" "$work/sway.log"
  sway_answers() {
    for SWAYSOCK in "$dir"/sway-ipc.*.sock; do :; done
    [[ -S $SWAYSOCK ]] && swaymsg -s "$SWAYSOCK" -t get_outputs >/dev/null 2>&1
  }
  wait_until sway_answers || { echo "FAIL: sway's IPC did not answer: $(tail -n 5 "$work/sway.log")"; exit 1; }
  export SWAYSOCK
}

# sway_focused TITLE: sway's focused window has the title TITLE (it is mapped and has the seat's
# keyboard focus, so that keys typed now reach it).
sway_focused() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def focused(node):
    if node.get("focused") and node.get("name") == sys.argv[1]:
        return True
    return any(focused(child) for child in node.get("nodes", []) + node.get("floating_nodes", []))
sys.exit(0 if focused(json.load(sys.stdin)) else 1)' "$1"
}

# start_mutter WIDTH HEIGHT: starts mutter, GNOME's compositor, nested in a private X server of
# WIDTH x HEIGHT pixels (an X window of its own holds its one output of that size, which
# MUTTER_DEBUG_DUMMY_MODE_SPECS sets), under a D-Bus session of its own, without XWayland.
# Exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR; mutter_x names the X server (xdotool's keys reach
# the focused Wayland window through mutter's X window); mutter_pid is mutter's process.
mutter_pid=
mutter_x=
start_mutter() {
  local width=$1 height=$2 dir
  need_tools mutter dbus-run-session xdotool xrefresh pgrep
  # The X server of a mutter started before goes with it.
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  start_xvfb "${width}x${height}"
  mutter_x=$DISPLAY
  dir=$(compositor_runtime mutter-runtime)
  compositor_user_command
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" BOXEL_E2E_RUN="$BOXEL_E2E_RUN" DISPLAY="$mutter_x" \
    MUTTER_DEBUG_DUMMY_MODE_SPECS="${width}x${height}" GSETTINGS_BACKEND=memory \
    "${as_user[@]}" dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display=boxel-mutter \
    >"$work/mutter.log" 2>&1 &
  local session=$!
  started_pids+=("$session")
  compositor_started mutter "$dir" "$session" "$work/mutter.log" boxel-mutter
  # mutter itself, a child of the session's runner beside the bus daemon.
  mutter_pid=$(pgrep -P "$session" -x mutter)
  [[ -n $mutter_pid ]] || { echo "FAIL: no mutter process under the session $session"; exit 1; }
  started_pids+=("$mutter_pid")
}

# Under the sanitizers (LSAN_OPTIONS set): what SDL's Wayland driver loads and unloads itself
# (libxkbcommon's keymaps it never frees, libdecor with its cairo plugin, fontconfig, the client
# libraries) keeps memory to the end; those leaks are suppressed for the calling script alone,
# found by unwinding each allocation fully (the fast unwinder stops at the first frame without a
# frame pointer, short of the library).
quiet_wayland_library_leaks() {
  [[ -n ${LSAN_OPTIONS:-} ]] || return 0
  cat "$e2e_helpers/../../../scripts/lsan-suppressions.txt" - >"$work/lsan-suppressions.txt" <<'SUPPRESSIONS'
leak:libSDL2-2.0.so
leak:libdecor-0.so
leak:libdecor-cairo.so
leak:libfontconfig.so
leak:libwayland-client.so
SUPPRESSIONS
  export LSAN_OPTIONS="suppressions=$work/lsan-suppressions.txt:print_suppressions=0"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0"
}

# --- Checks shared by the scripts on these compositors -----------------------------------------
# They run Boxel as $BOXEL; pid is the run in question, its standard error in $work/NAME.err.
# A script defines type_key KEY, which types KEY (an X key name) into the focused window.

# held_screen PNG OPTION...: the screen a run with OPTIONs holds in an Enter pause, from a
# headless run (the picture the window runs are compared with).
held_screen() {
  local png=$1
  shift
  "$BOXEL" --headless "$@" --keys "1:x,1:Enter" --screenshot "$png" >"$work/headless.out" 2>&1 ||
    fail "the headless run failed: $(cat "$work/headless.out")"
}

# shows_screen NAME CAPTURE PNG W H [X Y]: the capture (xwd or PPM) shows the screen of PNG as a
# W x H picture (at X, Y, or anywhere).
shows_screen() {
  local name=$1 capture=$2 result
  shift 2
  result=$(python3 "$e2e_helpers/screen_in_capture.py" "$capture" "$@")
  echo "$name: $result"
  [[ $result == "found at"* ]] || fail "$name: $result"
}

# end_with_escape NAME: Escape (typed up to three times, the first may only resume a pause) ends
# the run with status 0 and nothing on standard error.
end_with_escape() {
  local name=$1 i
  for ((i = 0; i < 3; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    type_key Escape
    sleep 0.5
  done
  if expect_status_0 "$pid" "Escape ($name)"; then
    [[ -s $work/$name.err ]] && fail "$name wrote to standard error: $(cat "$work/$name.err")"
  fi
}

# expect_compositor_lost NAME: the run ends, its compositor gone, with status 5 and Boxel's one
# line naming the display.
expect_compositor_lost() {
  local name=$1 status
  if ! wait_until ended "$pid"; then
    fail "$name: the run went on for 30 s after its compositor went away"
    return
  fi
  wait "$pid"
  status=$?
  echo "$name: compositor gone: status $status: $(tr '\n' '|' <"$work/$name.err")"
  [[ $status == 5 ]] || fail "$name: status $status when the compositor went away, expected 5"
  [[ $(cat "$work/$name.err") == "boxel: Illegal function call in display: the connection to Wayland display $WAYLAND_DISPLAY was lost" ]] ||
    fail "$name: not Boxel's one line for a lost compositor: $(tr '\n' '|' <"$work/$name.err")"
}

# lost_under_run COMPOSITOR_PID X_DISPLAY WIDTH HEIGHT: on the compositor nested in X server
# X_DISPLAY, whose output is WIDTH x HEIGHT, a full-screen run shows the held screen (so its window
# is up and drawn: a compositor killed while the window is still being made is another case),
# then the compositor is killed: status 5 and Boxel's one line.
lost_under_run() {
  local compositor=$1 x=$2 width=$3 height=$4
  "$BOXEL" --mute --time-of-day 12:00:00.00 --keys "1:x,1:Enter" </dev/null >"$work/gone.out" 2>"$work/gone.err" &
  pid=$!
  started_pids+=("$pid")
  toggled_shows "$x" gone-shown 1 "$width" "$height"
  kill "$compositor"
  expect_compositor_lost gone
}

# stop_while_frozen COMPOSITOR_PID MOMENT SIGNAL: the compositor stopped (SIGSTOP) before Boxel
# starts (MOMENT start-up) or once its window runs (MOMENT run), SIGNAL (TERM, INT or HUP) ends
# Boxel as the signal does, with its screenshot, key record and recording written. The script
# defines capture_output FILE, which captures the compositor's output into FILE. Prints the
# time from the signal to the end; the check allows 10 s (a loaded machine), the compositor
# staying stopped all along.
stop_while_frozen() {
  local compositor=$1 moment=$2 signal=$3 dir status ended
  dir=$work/stop-$moment-$signal
  mkdir -p "$dir"
  [[ $moment == start-up ]] && kill -STOP "$compositor"
  if [[ $moment == run ]]; then
    # The output as it stays before Boxel starts (the window of a run before it gone from it).
    output_settled() {
      capture_output "$dir/settling.capture" && sleep 0.3 && capture_output "$dir/before.capture" &&
        cmp -s "$dir/settling.capture" "$dir/before.capture"
    }
    wait_until output_settled || fail "$moment $signal: the compositor's output kept changing for 30 s"
  fi
  # A background job starts with SIGINT ignored, which Boxel keeps: it is given back.
  env --default-signal=INT "$BOXEL" --window --scale 2 --mute --keys 0:x --screenshot "$dir/shot.png" \
    --record-keys "$dir/keys" --gif "$dir/rec.gif" </dev/null >"$dir/out" 2>"$dir/err" &
  pid=$!
  started_pids+=("$pid")
  if [[ $moment == run ]]; then
    # The compositor is stopped once Boxel's window shows on its output, and so once Boxel's
    # start-up is over: a loaded machine can take more than 2 s to get there, and a compositor
    # stopped while SDL starts is the start-up case, not this one.
    window_shows() { capture_output "$dir/now.capture" && ! cmp -s "$dir/before.capture" "$dir/now.capture"; }
    wait_until window_shows || fail "$moment $signal: Boxel's window did not show within 30 s"
    sleep 0.5
    kill -STOP "$compositor"
    sleep 0.5
  else
    sleep 2
  fi
  ended=$(python3 - "$pid" "$signal" <<'PY'
import os, signal, sys, time
pid, name = int(sys.argv[1]), sys.argv[2]
def running():
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
start = time.monotonic()
os.kill(pid, getattr(signal, "SIG" + name))
while running() and time.monotonic() - start < 10:
    time.sleep(0.001)
print("%.0f" % ((time.monotonic() - start) * 1000) if not running() else "")
PY
)
  kill -CONT "$compositor"
  if [[ -z $ended ]]; then
    fail "$moment $signal: Boxel still ran 10 s after the signal, its compositor stopped"
    return
  fi
  wait "$pid" 2>/dev/null
  status=$?
  echo "$moment SIG$signal, compositor stopped: ended ${ended} ms after the signal, status $status"
  [[ $status == $((128 + $(kill -l "$signal"))) ]] || fail "$moment $signal: status $status, not the signal's"
  [[ -s $dir/shot.png && -e $dir/keys && -s $dir/rec.gif ]] ||
    fail "$moment $signal: outputs $(ls "$dir" | tr '\n' ' '): not every output was written"
}

# start_kwin WIDTH HEIGHT: starts kwin, KDE's compositor, on its X11 backend in a private X
# server of WIDTH x HEIGHT pixels (one output filling it), under a D-Bus session of its own,
# without XWayland. Exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR; kwin_x names the X server;
# kwin_pid is kwin's process. Debian's kwin_wayland carries a file capability (to raise its own
# resource limits) that a container without that capability refuses to execute; there a copy of
# the binary, which carries none, is run instead.
kwin_pid=
kwin_x=
start_kwin() {
  local width=$1 height=$2 dir kwin=kwin_wayland
  need_tools kwin_wayland dbus-run-session xdotool xrefresh pgrep
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  start_xvfb "${width}x${height}"
  kwin_x=$DISPLAY
  dir=$(compositor_runtime kwin-runtime)
  kwin_wayland --version >/dev/null 2>&1
  if (($? == 126)); then
    cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
    kwin=$work/kwin_wayland
  fi
  compositor_user_command
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" BOXEL_E2E_RUN="$BOXEL_E2E_RUN" DISPLAY="$kwin_x" \
    "${as_user[@]}" dbus-run-session -- "$kwin" --x11-display "$kwin_x" --socket boxel-kwin \
    --width "$width" --height "$height" --no-lockscreen --no-global-shortcuts >"$work/kwin.log" 2>&1 &
  local session=$!
  started_pids+=("$session")
  compositor_started kwin "$dir" "$session" "$work/kwin.log" boxel-kwin
  kwin_pid=$(pgrep -P "$session" -f kwin_wayland)
  [[ -n $kwin_pid ]] || { echo "FAIL: no kwin process under the session $session"; exit 1; }
  started_pids+=("$kwin_pid")
}

# toggles_exact X_DISPLAY WIDTH HEIGHT: on the compositor nested in X server X_DISPLAY, whose output
# is WIDTH x HEIGHT, Boxel started full screen and started in a window of --scale 2, with the
# pointer over it: x, then Alt+Enter both ways; each full screen, and the window, shows the
# headless run's screen exactly (the compositor draws the pointer: it is moved off for the
# captures), and Escape ends the run with status 0.
toggles_exact() {
  local x=$1 width=$2 height=$3 start full toggle arguments
  held_screen "$work/held.png" --time-of-day 12:00:00.00
  for start in full window; do
    arguments=()
    full=1
    [[ $start == window ]] && arguments=(--window --scale 2) full=0
    "$BOXEL" "${arguments[@]}" --mute --time-of-day 12:00:00.00 --keys "1:x,1:Enter" </dev/null \
      >"$work/$start.out" 2>"$work/$start.err" &
    pid=$!
    started_pids+=("$pid")
    sleep 3
    toggled_shows "$x" "$start" "$full" "$width" "$height"
    for toggle in 1 2; do
      # SDL moves the pointer back after a change to or from full screen only while it is over
      # the window: it is put there.
      DISPLAY=$x xdotool mousemove $((width / 2)) $((height / 2))
      sleep 0.3
      type_key alt+Return
      sleep 1.5
      full=$((1 - full))
      if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "$start: Alt+Enter $toggle ended the run with status $?"
        continue 2
      fi
      # A run started full screen makes a window of the largest size that fits the output,
      # which its decorations then push partly off it: that window's picture is not compared.
      [[ $start == full && $full == 0 ]] || toggled_shows "$x" "$start-$toggle" "$full" "$width" "$height"
    done
    end_with_escape "$start"
  done
}

# toggled_shows X_DISPLAY NAME FULL WIDTH HEIGHT: the screen of X_DISPLAY shows the held screen
# full screen (FULL 1, over the WIDTH x HEIGHT output) or as the window of --scale 2, once the
# compositor has drawn it (a slow machine takes longer to get there); the capture is NAME.
toggled_shows() {
  local x=$1 name=$2 full=$3 width=$4 height=$5 place=(640 480)
  ((full)) && place=("$width" "$height" 0 0)
  captured() {
    # The pointer into the output's bottom right corner, outside the window's picture. Full
    # screen, Boxel hides it once the compositor gives it the pointer (at this first move); but
    # mutter, starved of processor time, at times leaves the image of its pointer on its output
    # where the pointer was when Boxel hid it (seen at the top left, where mutter's pointer
    # starts, and in this corner, where its shadow reaches the last screen pixel's centre): it
    # draws no more frames while Boxel holds its picture, and the image stays there. A window
    # mapped over the compositor's X window and unmapped makes the compositor draw all it
    # uncovers afresh, its pointer hidden by then; that window leaves out the last row, so the
    # pointer never crosses into it (a crossing would give the pointer to another window and
    # back, and Boxel would be asked again). The last row holds no screen pixel's centre.
    DISPLAY=$x xdotool mousemove $((width - 1)) $((height - 1))
    DISPLAY=$x xrefresh -geometry "${width}x$((height - 1))+0+0"
    sleep 0.2
    xwd -silent -display "$x" -root >"$work/$name.xwd" &&
      python3 "$e2e_helpers/screen_in_capture.py" "$work/$name.xwd" "$work/held.png" "${place[@]}" >/dev/null
  }
  wait_until captured
  shows_screen "$name" "$work/$name.xwd" "$work/held.png" "${place[@]}"
}
