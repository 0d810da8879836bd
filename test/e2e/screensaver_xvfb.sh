#!/usr/bin/env bash
# Screensaver mode on a virtual X server. A small X client (helpers/make_window.c, built here)
# plays the daemon: it owns a window and hands its id to Boxel, through --window-id and
# through XSCREENSAVER_WINDOW. Checked: the title is never shown, the pattern moves in the
# window at once, 4:3 between black bars, following the window's size; SIGTERM ends Boxel
# by that signal and leaves the window mapped; the owner destroying the window ends Boxel
# normally; --root draws on the root window; a window id that does not exist is a fatal error
# (status 5, one line), a malformed one a usage error (status 2).
#
# Usage: bash screensaver_xvfb.sh path/to/boxel     (needs Xvfb, a C compiler and libX11)

set -u
BOXEL=${1:?usage: screensaver_xvfb.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
e2e_setup
need_tools cc

helper=$work/make_window
if ! cc -O1 -o "$helper" "$here/helpers/make_window.c" -lX11 2>"$work/cc.log"; then
  echo "FAIL: the window helper does not build: $(cat "$work/cc.log")"
  exit 1
fi

start_xvfb
unset XSCREENSAVER_WINDOW
export SDL_AUDIODRIVER=dummy

# Whatever is still running at the end is ended by the library's clean-up: each Boxel run
# and each owner is added to started_pids when it starts.
owner_pid=
boxel_pid=
# start_boxel ARGUMENT...: runs Boxel in the background with ARGUMENTs, its output in $work.
start_boxel() {
  "$BOXEL" "$@" </dev/null >"$work/out" 2>"$work/err" &
  boxel_pid=$!
  started_pids+=("$boxel_pid")
}

# Starts the owner's window of $1 x $2 and sets $window to its id (decimal).
open_window() {
  "$helper" create "$1" "$2" >"$work/window" &
  owner_pid=$!
  started_pids+=("$owner_pid")
  # Up to 30 s: a loaded machine running the sanitizer build can be slow to start it.
  for _ in $(seq 300); do
    [ -s "$work/window" ] && break
    sleep 0.1
  done
  window=$(head -n 1 "$work/window")
  [ -n "$window" ] || { echo "FAIL: the owner's window did not appear"; exit 1; }
}

close_window() {
  kill "$owner_pid" 2>/dev/null
  wait "$owner_pid" 2>/dev/null
  owner_pid=
}

# Reads window $1: sets width height colours tinted edge_x edge_y hash.
sample() {
  read -r width height colours tinted edge_x edge_y hash < <("$helper" sample "$1")
}

# The window $1 shows the drawing, not the title screen (whose colours are blues only) or a
# still picture such as the palette stripes: many colours with red or green, and the picture
# changes within half a second. $2 names the run in messages.
expect_pattern() {
  local id=$1 what=$2 first
  sample "$id"
  first=$hash
  [ "${tinted:-0}" -ge 20 ] || fail "$what: ${tinted:-no} colours with red or green, expected the pattern's many"
  sleep 0.5
  sample "$id"
  [ "$hash" != "$first" ] || fail "$what: the picture does not change"
}

# Ends Boxel with SIGTERM; it must end by that signal, silently.
terminate() {
  local what=$1
  expect_signal_end "$boxel_pid" TERM "$what"
  boxel_pid=
  [ -s "$work/err" ] && fail "$what: wrote to standard error: $(head -n 3 "$work/err")"
}

# --- --window-id: no title, pattern, letterbox, size changes, SIGTERM ------------------------
open_window 400 200
start_boxel --window-id "$window"
# The title (blues only) never reaches the window: the first pictures are the drawing's.
for ((tenths = 0; tenths < 15; tenths++)); do
  sleep 0.1
  sample "$window"
  [ "${tinted:-0}" -eq 0 ] && [ "${colours:-0}" -ge 3 ] &&
    fail "--window-id: at $tenths tenths of a second the window shows $colours colours in blues only, like the title"
done
sample "$window"
[ "$width x $height" = "400 x 200" ] || fail "--window-id: window is $width x $height, expected 400 x 200"
expect_pattern "$window" "--window-id at 1.5 s"
[ "$edge_x" -eq 1 ] || fail "--window-id: no black bars left and right of the 4:3 picture in a 400 x 200 window"
# The owner makes the window tall: the picture follows, now with bars above and below.
"$helper" resize "$window" 200 400
sleep 1
sample "$window"
[ "$edge_y" -eq 1 ] && [ "$edge_x" -eq 0 ] ||
  fail "--window-id: after resizing to 200 x 400, expected bars above and below only (edges x=$edge_x y=$edge_y)"
expect_pattern "$window" "--window-id after a resize"
terminate "--window-id"
state=$("$helper" state "$window")
[ "$state" = viewable ] || fail "--window-id: the owner's window is '$state' after Boxel ended, expected viewable"
close_window
echo "--window-id: pattern, letterbox and resize followed; SIGTERM left the window $state"

# --- XSCREENSAVER_WINDOW in hex, a command tail to ignore, a recording ----------------------
# With the tail /p honoured, the palette stripes would take the only key and the run would
# stay on the prompt; in screensaver mode it is ignored. --wav still records, silently.
open_window 320 240
XSCREENSAVER_WINDOW=$(printf '0x%x' "$window") start_boxel --wav "$work/saver.wav" /p
sleep 1.5
expect_pattern "$window" "XSCREENSAVER_WINDOW"
terminate "XSCREENSAVER_WINDOW"
[ "$(head -c 4 "$work/saver.wav" 2>/dev/null)" = RIFF ] || fail "XSCREENSAVER_WINDOW: --wav did not record a WAVE file"
[ "$("$helper" state "$window")" = viewable ] || fail "XSCREENSAVER_WINDOW: the owner's window did not survive"
close_window
echo "XSCREENSAVER_WINDOW: pattern shown, tail ignored, recording written"

# --- The owner destroys its window: Boxel ends normally -------------------------------------
open_window 320 240
start_boxel --window-id "$window"
sleep 4
close_window
if expect_status_0 "$boxel_pid" "its window went away"; then
  [ -s "$work/err" ] && fail "destroyed window: wrote to standard error: $(head -n 3 "$work/err")"
fi
boxel_pid=
echo "destroyed window: Boxel ended normally"

# --- --root -----------------------------------------------------------------------------------
root=$("$helper" root)
start_boxel --root
sleep 1.5
expect_pattern "$root" "--root"
[ "$width x $height" = "1280 x 1024" ] || fail "--root: root window is $width x $height"
[ "$edge_y" -eq 1 ] || fail "--root: no black bars above and below the 4:3 picture on a 1280 x 1024 screen"
terminate "--root"
echo "--root: pattern on the root window"

# --- Window ids that cannot be used ---------------------------------------------------------
# $1: what; $2: expected status; $3: expected start of the one line on standard error; then
# the environment assignments and arguments of the run.
expect_refusal() {
  local what=$1 want_status=$2 want_line=$3 status lines
  shift 3
  env "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, expected $want_status"
  lines=$(wc -l <"$work/err")
  [ "$lines" -eq 1 ] || fail "$what: $lines lines on standard error, expected 1: $(head -n 3 "$work/err")"
  case "$(head -n 1 "$work/err")" in
    "$want_line"*) ;;
    *) fail "$what: unexpected message: $(head -n 1 "$work/err")" ;;
  esac
}
gone=$("$helper" unused)
fatal="boxel: Illegal function call in enterGraphicsMode: window "
expect_refusal "unknown --window-id" 5 "$fatal" timeout 20 "$BOXEL" --window-id "$gone"
expect_refusal "unknown XSCREENSAVER_WINDOW" 5 "$fatal" XSCREENSAVER_WINDOW="$gone" timeout 20 "$BOXEL" --root
expect_refusal "--window-id 0x1fffffff" 5 "$fatal" timeout 20 "$BOXEL" --window-id 0x1fffffff
expect_refusal "malformed --window-id" 2 "boxel: --window-id: " timeout 20 "$BOXEL" --window-id 12ab
expect_refusal "malformed XSCREENSAVER_WINDOW" 2 "boxel: XSCREENSAVER_WINDOW: " \
  XSCREENSAVER_WINDOW=window timeout 20 "$BOXEL"
echo "refused: $(head -n 1 "$work/err")"

finish "--window-id, XSCREENSAVER_WINDOW and --root draw the pattern; bad window ids are refused"
