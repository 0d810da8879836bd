# Helpers shared by the end-to-end scripts (test/e2e/*.sh): check counting, a scratch
# directory, a private X server, runs inside a tmux terminal whose settings are compared
# before and after, typed keys, process status and WAV reading. Sourced, not run: its name
# does not end in .sh, so it is not a test of its own.
#
# A script sets BOXEL from $1, sources this file and calls e2e_setup (or faults_setup, which
# also checks that the binary runs at all); whatever it starts and adds to started_pids is
# ended by the EXIT trap.

e2e_helpers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/helpers
# The display servers (and wait_until), shared with the benchmarks.
# shellcheck source=display_servers.bash
source "$(dirname "${BASH_SOURCE[0]}")/display_servers.bash"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the script: a summary line, exit 1 when any check failed.
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "PASS: $*"
  exit 0
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed for this test"; exit 1; }
  done
}

work=
xvfb_pid=
tmux_socket=
started_pids=()
# Every process this script starts carries this mark in its environment (compositors started
# with a cleared environment are given it). At the end a process in started_pids is killed only
# if it still carries the mark: the number of one that ended may be another test's process by
# now (process numbers wrap around within minutes on a busy machine, at 32768 here).
export BOXEL_E2E_RUN=$$.$RANDOM.$SECONDS.$(date +%N)
ours() { tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qx "BOXEL_E2E_RUN=$BOXEL_E2E_RUN"; }
cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do ours "$pid" && kill -KILL "$pid" 2>/dev/null; done
  [[ -n $tmux_socket ]] && tmux -L "$tmux_socket" kill-server >/dev/null 2>&1
  # Only servers still running as this shell's jobs: the number of one that ended may be
  # someone else's process by now.
  local running=" $(jobs -p | tr '\n' ' ') "
  for pid in "${server_pids[@]}"; do [[ $running == *" $pid "* ]] && kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  [[ -n $work ]] && rm -rf "$work"
}

# Makes the scratch directory $work and arranges for the clean-up at exit.
e2e_setup() {
  work=$(mktemp -d)
  server_dir=$work
  trap cleanup EXIT
}

# e2e_setup for the fault tests, which first make sure the binary starts at all.
faults_setup() {
  need_boxel
  e2e_setup
}

# Ends the script as failed unless the binary runs at all: a test that cannot run has not
# passed.
need_boxel() {
  if ! "$BOXEL" --version >/dev/null 2>&1; then
    echo "FAIL: $BOXEL --version fails"
    exit 1
  fi
}

# seconds_since START: the seconds since START, an $EPOCHREALTIME reading.
seconds_since() {
  awk -v start="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", now - start }'
}

# sleep_since START SECONDS: sleeps until SECONDS after START (an $EPOCHREALTIME reading); at
# once when that has passed.
sleep_since() {
  sleep "$(awk -v start="$1" -v seconds="$2" -v now="$EPOCHREALTIME" \
    'BEGIN { left = start + seconds - now; printf "%.4f\n", (left > 0 ? left : 0) }')"
}

# ended PID: process PID has ended (a child of this shell: bash reaps it as it ends).
ended() {
  ! kill -0 "$1" 2>/dev/null
}

# expect_signal_end PID SIGNAL WHAT [ERRFILE]: sends SIGNAL to process PID (a child of this
# shell) and checks that the process ends by it: status 128 + the signal's number, within the
# deadline of wait_until. WHAT names the case in the messages, ERRFILE (default $work/err) is
# the process's standard error. True when it ended as it should.
expect_signal_end() {
  local pid=$1 signal=${2#SIG} what=$3 errors=${4:-$work/err} status
  if ! kill -s "$signal" "$pid" 2>/dev/null; then
    fail "$what: the run was over before SIG$signal"
    wait "$pid"
    return 1
  fi
  if ! wait_until ended "$pid"; then
    fail "$what: still running 30 s after SIG$signal"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    return 1
  fi
  wait "$pid"
  status=$?
  if [[ $status != $((128 + $(kill -l "$signal"))) ]]; then
    fail "$what: status $status after SIG$signal, expected $((128 + $(kill -l "$signal"))): $(tr '\n' '|' <"$errors" 2>/dev/null)"
    return 1
  fi
}

# start_xvfb [WxH]: starts a private X server of WxH pixels (default 1280x1024) and exports
# DISPLAY for it. SDL is told to use X and no sound card. Scripts that drive windows with
# xdotool ask for it themselves.
start_xvfb() {
  need_tools Xvfb
  xvfb_start "${1:-1280x1024}" || { echo "FAIL: $server_error"; exit 1; }
  export DISPLAY=$xvfb_display
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
}

# start_weston SCALE WIDTH HEIGHT: starts Weston on a private X server of WIDTH x HEIGHT pixels,
# which its one output fills at desktop scale SCALE (display_servers.bash says more). Exports
# WAYLAND_DISPLAY and a private XDG_RUNTIME_DIR and unsets DISPLAY, so that a program started
# now finds only Wayland; weston_x names the X server (for xwd, and xdotool, whose keys reach
# the focused Wayland window through Weston's keyboard). A Weston started before is ended.
weston_pid=
weston_x=
start_weston() {
  local scale=$1 width=$2 height=$3
  stop_weston
  need_tools weston xwininfo xwd xdotool python3
  start_xvfb "${width}x${height}"
  weston_x=$DISPLAY
  weston_start "$weston_x" "$width" "$height" "$scale" || { echo "FAIL: $server_error"; exit 1; }
  # Keep Weston's pointer in a corner, out of the pictures.
  DISPLAY=$weston_x xdotool mousemove 0 0
  export WAYLAND_DISPLAY=$weston_socket XDG_RUNTIME_DIR=$weston_runtime
  unset DISPLAY SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
}

stop_weston() {
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  weston_pid= xvfb_pid=
  return 0
}

# start_openbox: the window manager openbox on the X server of $DISPLAY, up and announced.
start_openbox() {
  need_tools openbox xprop
  openbox_start "$DISPLAY" || { echo "FAIL: $server_error"; exit 1; }
}

# boxel_window PID: the id of the visible Boxel window of process PID, waiting up to 20 s for
# it; empty when none appeared. The process matters: the window of a run that has just ended
# may still be on the server (a busy X server takes a while to clean up after a client), and
# its id is often the one the next run's window will have.
boxel_window() {
  timeout 20 xdotool search --all --sync --onlyvisible --pid "$1" --name '^Boxel$' 2>/dev/null | head -n 1
}

# start_window ARGUMENT...: runs Boxel with ARGUMENTs in the background (output in $work/out
# and $work/err), sets pid and window; when no window appears the script ends as failed.
start_window() {
  "$BOXEL" "$@" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  started_pids+=("$pid")
  window=$(boxel_window "$pid")
  if [[ -z $window ]]; then
    fail "no window appeared: $(cat "$work/err")"
    finish ""
  fi
}

# Types keys through the X server's test extension, as a keyboard would, into the window that
# has the focus: press_keys KEYSYM COUNT SECONDS spreads COUNT presses of KEYSYM (an X key
# name: x, space, Escape) evenly over SECONDS (test/e2e/helpers/xtest_keys.py).
press_keys() {
  python3 "$e2e_helpers/xtest_keys.py" "$1" "$2" "$3"
}

# expect_status_0 PID AFTER: waits for process PID (started by this shell, its standard error
# in $work/err) to end, within the deadline of wait_until, and checks that its status is 0;
# AFTER names what it should have ended after, for the messages. True if it ended.
expect_status_0() {
  local pid=$1 after=$2 status
  if wait_until ended "$pid"; then
    wait "$pid"
    status=$?
    [[ $status == 0 ]] || fail "exit status $status after $after, expected 0: $(cat "$work/err")"
    return 0
  fi
  fail "still running 30 s after $after"
  return 1
}

# Resident memory of process $1 in KiB.
rss_of() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null
}

# --- Runs on a terminal -------------------------------------------------------------------
#
# pane_start NAME COMMAND...: runs COMMAND in a fresh tmux terminal of 80 x 25, in the
# foreground as a shell would run it, recording `stty -a` before and after it, its process id
# (NAME.pid, written before it starts) and its exit status as bash reports it (NAME.status).
# The environment (DISPLAY, SDL_AUDIODRIVER) is passed on.
pane_start() {
  local name=$1
  shift
  need_tools tmux
  [[ -n $tmux_socket ]] || tmux_socket="boxel-e2e-$$"
  local command="" word
  for word in "$@"; do command+=" $(printf '%q' "$word")"; done
  # The inner shell writes its own process id and then becomes the command, so that the
  # command keeps the terminal as the foreground job and its id is known.
  cat >"$work/$name.sh" <<INNER
command=($command)
stty -a >"$work/$name.stty-before"
bash -c 'echo \$\$ >"\$0.new" && mv "\$0.new" "\$0" && exec "\$@"' "$work/$name.pid" "\${command[@]}" 2>"$work/$name.err"
echo \$? >"$work/$name.status.new"
stty -a >"$work/$name.stty-after"
mv "$work/$name.status.new" "$work/$name.status"
INNER
  local environment=(DISPLAY="${DISPLAY:-}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}") variable
  for variable in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [[ -n ${!variable:-} ]] && environment+=("$variable=${!variable}")
  done
  # The server outlives its last session (cleanup ends it): by default it exits when a pane's
  # command ends, and a session started while it is still exiting fails with "server exited
  # unexpectedly" (44 of 200 back-to-back starts here).
  [[ -f $work/tmux.conf ]] || echo "set-option -g exit-empty off" >"$work/tmux.conf"
  tmux -L "$tmux_socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s "$name" \
    "env ${environment[*]@Q} bash $(printf '%q' "$work/$name.sh")" ||
    { fail "$name: tmux did not start"; return 1; }
  wait_until test -s "$work/$name.pid" || { fail "$name: the command did not start"; return 1; }
}

pane_pid() { cat "$work/$1.pid"; }

# pane_wait NAME: waits for the command to end (within the deadline of wait_until); prints its
# status, or nothing when it did not end.
pane_wait() {
  local name=$1
  wait_until test -s "$work/$name.status" && cat "$work/$name.status"
}

# pane_terminal_intact NAME: the terminal's settings after the run are those before it.
pane_terminal_intact() {
  local name=$1
  [[ -s $work/$name.stty-before ]] || { fail "$name: no terminal settings were recorded"; return; }
  if ! cmp -s "$work/$name.stty-before" "$work/$name.stty-after"; then
    fail "$name: the terminal settings changed: $(diff "$work/$name.stty-before" "$work/$name.stty-after" | tr '\n' ' ')"
  fi
}

pane_stderr() { cat "$work/$1.err"; }

# --- WAV files ---------------------------------------------------------------------------
#
# wav_tones FILE: checks the header of a 16-bit mono 48000 Hz recording whose sizes are
# filled in, and prints one line per stretch of sound: "START_SECONDS LENGTH_SECONDS HERTZ",
# the pitch from the zero crossings. Stretches closer than 2 ms are one.
wav_tones() {
  python3 "$e2e_helpers/wav_file.py" tones "$1"
}

# The Wayland compositors of the big desktops (sway; mutter and kwin nested in Xvfb).
# shellcheck source=compositors.bash
source "$(dirname "${BASH_SOURCE[0]}")/compositors.bash"
