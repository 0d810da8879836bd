# Helpers shared by the end-to-end scripts (test/e2e/*.sh): check counting, a scratch
# directory, a private X server, runs inside a tmux terminal whose settings are compared
# before and after, typed keys, process status and WAV reading. Sourced, not run: its name
# does not end in .sh, so it is not a test of its own.
#
# A script sets BOXEL from $1, sources this file and calls e2e_setup (or faults_setup, which
# also checks that the binary runs at all); whatever it starts and adds to started_pids is
# ended by the EXIT trap.

e2e_helpers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/helpers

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
cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  [[ -n $tmux_socket ]] && tmux -L "$tmux_socket" kill-server >/dev/null 2>&1
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [[ -n $work ]] && rm -rf "$work"
}

# Makes the scratch directory $work and arranges for the clean-up at exit.
e2e_setup() {
  work=$(mktemp -d)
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

# start_xvfb [WxH]: starts a private X server of WxH pixels (default 1280x1024; Xvfb picks a
# free display number itself and reports it once it is ready) and exports DISPLAY for it. SDL is
# told to use X and no sound card. Scripts that drive windows with xdotool ask for it themselves.
start_xvfb() {
  need_tools Xvfb
  rm -f "$work/display"
  Xvfb -displayfd 9 -screen 0 "${1:-1280x1024}x24" -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local tenths
  for ((tenths = 0; tenths < 100; tenths++)); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  if [[ ! -s $work/display ]]; then
    echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
    exit 1
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
}

# start_weston SCALE WIDTH HEIGHT: starts Weston, a Wayland compositor, on a private X server
# of WIDTH x HEIGHT pixels, which its X11 backend fills with its one output at desktop scale
# SCALE (drawn on the processor); its shell shows a plain background and no panel. Exports
# WAYLAND_DISPLAY and a private XDG_RUNTIME_DIR and unsets DISPLAY, so that a program started
# now finds only Wayland; weston_x names the X server (for xwd, and xdotool, whose keys reach
# the focused Wayland window through Weston's keyboard). A Weston started before is ended.
weston_pid=
weston_x=
start_weston() {
  local scale=$1 width=$2 height=$3 tenths
  stop_weston
  need_tools weston xwininfo xwd xdotool python3
  start_xvfb "${width}x${height}"
  weston_x=$DISPLAY
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff203040\npanel-position=none\n' >"$work/weston.ini"
  local socket=boxel-e2e-$$
  DISPLAY=$weston_x XDG_RUNTIME_DIR=$work/runtime weston --backend=x11-backend.so --use-pixman \
    --socket="$socket" --width=$((width / scale)) --height=$((height / scale)) --scale="$scale" \
    --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  started_pids+=("$weston_pid")
  for ((tenths = 0; tenths < 150; tenths++)); do
    [[ -S $work/runtime/$socket ]] && DISPLAY=$weston_x xwininfo -root -children 2>/dev/null | grep -q Weston && break
    sleep 0.1
  done
  if ! [[ -S $work/runtime/$socket ]]; then
    echo "FAIL: weston did not start: $(tail -n 5 "$work/weston.log")"
    exit 1
  fi
  # The shell's own client draws the background and tells the shell the output's layout; until
  # it has, a full-screen window may be given the wrong size. Wait for the background's colour.
  for ((tenths = 0; tenths < 150; tenths++)); do
    xwd -silent -display "$weston_x" -root | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
f = struct.unpack(">25I", data[:100])
end = f[0] + 12 * f[19] + (f[5] - 1) * f[12] + (f[4] - 1) * 4
sys.exit(0 if data[end:end + 3] == bytes((0x40, 0x30, 0x20)) else 1)' && break
    sleep 0.1
  done
  ((tenths < 150)) || { echo "FAIL: weston's shell drew no background: $(tail -n 5 "$work/weston.log")"; exit 1; }
  # Keep Weston's pointer in a corner, out of the pictures.
  DISPLAY=$weston_x xdotool mousemove 0 0
  export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$work/runtime
  unset DISPLAY SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
}

stop_weston() {
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  weston_pid= xvfb_pid=
  return 0
}

# The id of the visible Boxel window, waiting up to 20 s for it; empty when none appeared.
boxel_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^Boxel$' 2>/dev/null | head -n 1
}

# start_window ARGUMENT...: runs Boxel with ARGUMENTs in the background (output in $work/out
# and $work/err), sets pid and window; when no window appears the script ends as failed.
start_window() {
  "$BOXEL" "$@" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  started_pids+=("$pid")
  window=$(boxel_window)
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

# Waits up to $2 tenths of a second for process $1 to end; true if it did.
ended_within() {
  local pid=$1 tenths=$2 i
  for ((i = 0; i < tenths; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$pid" 2>/dev/null
}

# expect_status_0 PID TENTHS AFTER: waits up to TENTHS tenths of a second for process PID
# (started by this shell, its standard error in $work/err) to end and checks that its status
# is 0; AFTER names what it should have ended after, for the messages. True if it ended.
expect_status_0() {
  local pid=$1 tenths=$2 after=$3 status
  if ended_within "$pid" "$tenths"; then
    wait "$pid"
    status=$?
    [[ $status == 0 ]] || fail "exit status $status after $after, expected 0: $(cat "$work/err")"
    return 0
  fi
  fail "still running $((tenths / 10)) s after $after"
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
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 25 -s "$name" \
    "env ${environment[*]@Q} bash $(printf '%q' "$work/$name.sh")" ||
    { fail "$name: tmux did not start"; return 1; }
  local tenths
  for ((tenths = 0; tenths < 100; tenths++)); do
    [[ -s $work/$name.pid ]] && break
    sleep 0.1
  done
  [[ -s $work/$name.pid ]] || { fail "$name: the command did not start"; return 1; }
}

pane_pid() { cat "$work/$1.pid"; }

# pane_wait NAME TENTHS: waits for the command to end; prints its status, or nothing when
# it did not end in time.
pane_wait() {
  local name=$1 tenths=$2 i
  for ((i = 0; i < tenths; i++)); do
    [[ -s $work/$name.status ]] && break
    sleep 0.1
  done
  [[ -s $work/$name.status ]] && cat "$work/$name.status"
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
  python3 - "$1" <<'PY'
import struct, sys

data = open(sys.argv[1], "rb").read()
if len(data) < 44:
    sys.exit("wav_tones: %d bytes is no WAV file" % len(data))
riff, riff_size, wave, fmt, fmt_size, pcm, channels, rate, _, align, bits, chunk, size = \
    struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])
expected = (b"RIFF", len(data) - 8, b"WAVE", b"fmt ", 16, 1, 1, 48000, 2, 16, b"data", len(data) - 44)
if (riff, riff_size, wave, fmt, fmt_size, pcm, channels, rate, align, bits, chunk, size) != expected:
    sys.exit("wav_tones: bad header %r" % ((riff, riff_size, wave, fmt, fmt_size, pcm, channels, rate, align, bits, chunk, size),))
samples = struct.unpack("<%dh" % (size // 2), data[44:44 + size - size % 2])
loud = [abs(s) > 2000 for s in samples]
stretches, i, n = [], 0, len(samples)
while i < n:
    if not loud[i]:
        i += 1
        continue
    start = i
    quiet = 0
    while i < n and quiet < 96:
        quiet = 0 if loud[i] else quiet + 1
        i += 1
    end = i - quiet
    crossings = sum(1 for k in range(start + 1, end) if (samples[k - 1] < 0) != (samples[k] < 0))
    stretches.append((start, end, crossings))
for start, end, crossings in stretches:
    seconds = (end - start) / 48000
    print("%.4f %.4f %.0f" % (start / 48000, seconds, crossings / 2 / seconds if seconds else 0))
print("total %.4f" % (n / 48000))
PY
}

# The Wayland compositors of the big desktops (sway; mutter and kwin nested in Xvfb).
# shellcheck source=compositors.bash
source "$(dirname "${BASH_SOURCE[0]}")/compositors.bash"
