#!/usr/bin/env bash
# --root on a Wayland desktop: Boxel as a layer of the desktop, on sway (headless backend,
# pixman, an unprivileged user), the screen read with grim. A second Boxel in a window, standing
# on its title screen (a still picture until a key), floats over part of the output.
#   background   `--root` shows Boxel's moving picture 4:3 between black bars around the window,
#                while the window shows itself unchanged over it; SIGTERM ends the run by that
#                signal and leaves the desktop as it was;
#   overlay      `--root --overlay` covers the window too; SIGTERM, as swayidle's resume line
#                sends it, ends it by that signal and the window shows again;
#   swayidle     the screensaver line of docs/screensaver.md, run by swayidle itself: Boxel
#                over the window after the idle time, gone when a key (wtype) is typed;
#   resized      a new mode of the output is followed: the compositor configures the layer
#                anew, and the picture is laid out on the new size;
#   frozen       SIGTERM while the compositor is stopped (SIGSTOP) and has not answered the
#                start ends the run by that signal;
#   no layers    on Weston, which offers no desktop layers, `--root` is a fatal error: status 5
#                and one line saying so.
#
# Usage: bash wayland_sway_root.sh path/to/boxel  (needs sway, swaymsg, grim, swayidle, wtype,
# python3; weston for the last case)

set -u
BOXEL=${1:?usage: wayland_sway_root.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools sway swaymsg grim swayidle wtype python3 pgrep

start_sway 800 480
# sway draws its wallpaper with a background layer of its own (swaybg), and draws the
# background layers that came later under those that came earlier: Boxel's would be hidden.
# As docs/screensaver.md tells users, the wallpaper goes. sway starts swaybg detached, so it is
# told apart from others' by the runtime directory it got from this sway.
for pid in $(pgrep -x swaybg); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && kill "$pid"
done

# The window, floating near the top left corner. window_rect: its rectangle (x y w h) in
# device pixels (the output is at scale 1), as sway's tree tells it. SDL keeps a window's
# desktop from going idle unless told otherwise; this one must not, or swayidle never would.
SDL_VIDEO_ALLOW_SCREENSAVER=1 "$BOXEL" --window --scale 1 --mute </dev/null >/dev/null 2>"$work/window.log" &
window_pid=$!
started_pids+=("$window_pid")
window_rect=()
window_placed() {
  local want=$1
  read -r -a window_rect < <(swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") == int(sys.argv[1]):
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$window_pid")
  ((${#window_rect[@]} == 4)) && [[ -z $want || ${window_rect[0]} == "$want" ]]
}
wait_until window_placed "" || { echo "FAIL: the window did not appear: $(cat "$work/window.log")"; exit 1; }
swaymsg "[pid=$window_pid] floating enable, move position 40 40" >/dev/null
wait_until window_placed 40 || { echo "FAIL: the window did not float to (40, 40): ${window_rect[*]}"; exit 1; }

# Sets bars, colours, picture and window (layer_capture.py) from a capture of the screen now.
capture() {
  local line
  grim -t ppm "$work/screen.ppm" || { echo "FAIL: grim could not capture the screen"; exit 1; }
  line=$(python3 "$here/helpers/layer_capture.py" "$work/screen.ppm" "${window_rect[@]}")
  eval "${line// / ; }"
}
# The capture shows Boxel's picture around the window: black bars, many colours.
boxel_shown() {
  capture
  [[ $bars == 1 ]] && ((colours >= 20))
}
# The capture shows the desktop without Boxel, the window as it was alone.
desktop_alone() {
  capture
  [[ $bars == 0 && $window == "$alone" ]]
}

# The window alone, once sway has moved it and it drew itself there.
capture
alone=$window
window_settled() {
  capture
  [[ $window == "$alone" ]] || { alone=$window; return 1; }
}
wait_until window_settled
sleep 0.5
window_settled || { echo "FAIL: the window keeps changing on its own"; exit 1; }
((colours < 20)) || { echo "FAIL: the desktop alone already shows $colours colours"; exit 1; }

boxel_pid=
start_boxel() {
  "$BOXEL" "$@" </dev/null >"$work/out" 2>"$work/err" &
  boxel_pid=$!
  started_pids+=("$boxel_pid")
}
# The picture moves: a capture that differs from the last one comes.
picture_moves() {
  local first=$picture
  moved() {
    capture
    [[ $picture != "$first" ]]
  }
  wait_until moved
}
# Ends Boxel with SIGTERM: it ends by that signal, silently, and the desktop is as it was.
terminate() {
  local what=$1
  expect_signal_end "$boxel_pid" TERM "$what"
  [[ -s $work/err ]] && fail "$what: wrote to standard error: $(head -n 3 "$work/err")"
  wait_until desktop_alone || fail "$what: after the end the screen is not the desktop as it was (bars=$bars, window $window, alone $alone)"
}

# --- The background ------------------------------------------------------------------------
start_boxel --root
if wait_until boxel_shown; then
  [[ $window == "$alone" ]] || fail "background: the window does not show itself over Boxel"
  picture_moves || fail "background: the picture around the window does not move"
  [[ $window == "$alone" ]] || fail "background: the window changed while the picture moved"
  echo "background: Boxel's picture ($colours colours) around the window, the window over it"
else
  fail "background: no picture between black bars around the window (bars=$bars, $colours colours): $(head -n 3 "$work/err")"
fi
terminate background

# --- The overlay ---------------------------------------------------------------------------
start_boxel --root --overlay
over_window() { boxel_shown && [[ $window != "$alone" ]]; }
if wait_until over_window; then
  picture_moves || fail "overlay: the picture does not move"
  echo "overlay: Boxel's picture over the window"
else
  fail "overlay: Boxel is not shown over the window (bars=$bars, $colours colours, window unchanged: $([[ $window == "$alone" ]] && echo yes || echo no))"
fi
terminate overlay
echo "overlay: SIGTERM ended it, the window shows again"

# --- swayidle's line -----------------------------------------------------------------------
saver_pid=$work/saver.pid
swayidle -w timeout 1 "'$BOXEL' --root --overlay 2>'$work/saver.err' & echo \$! > '$saver_pid'" \
  resume "kill \$(cat '$saver_pid')" >"$work/swayidle.log" 2>&1 &
started_pids+=("$!")
swayidle_pid=$!
started_pids+=("$swayidle_pid")
saver_running() { [[ -s $saver_pid ]] && kill -0 "$(cat "$saver_pid")" 2>/dev/null; }
if wait_until saver_running && wait_until over_window; then
  saver=$(cat "$saver_pid")
  # A key of its own that the window, on its title, does not take: Shift alone.
  wtype -k Shift_L
  saver_gone() { ! kill -0 "$saver" 2>/dev/null; }
  wait_until saver_gone || fail "swayidle: Boxel still runs after the key that ended the idle time"
  # Idle again a second later, swayidle would start another: this check is over.
  kill "$swayidle_pid"
  wait "$swayidle_pid" 2>/dev/null
  [[ $(cat "$saver_pid") != "$saver" ]] && kill "$(cat "$saver_pid")" 2>/dev/null
  # The window had the key too, and its title may have moved on: what it shows is taken anew
  # once it stands still, and the desktop around it must be Boxel's no more.
  wait_until window_settled
  wait_until desktop_alone || fail "swayidle: the window does not show again after the idle time"
  [[ -s $work/saver.err ]] && fail "swayidle: Boxel wrote to standard error: $(head -n 3 "$work/saver.err")"
  echo "swayidle: Boxel over the window when idle, gone at a key"
else
  fail "swayidle: Boxel did not come over the window after the idle time: $(tail -n 3 "$work/swayidle.log")"
fi

# --- A new size ------------------------------------------------------------------------------
start_boxel --root
wait_until boxel_shown || fail "resized: no picture at the start"
swaymsg output HEADLESS-1 mode 960x480 >/dev/null
# Laid out on 800 x 480, the picture would leave the new columns on the right to the desktop.
if wait_until boxel_shown; then
  echo "resized: the picture laid out anew on 960 x 480, black bars beside it"
else
  fail "resized: no picture between black bars on the output's new size of 960 x 480 (bars=$bars, $colours colours)"
fi
terminate resized

# --- A frozen compositor ------------------------------------------------------------------------
kill -STOP "$sway_pid"
start_boxel --root
# Time to connect and wait for the compositor's answer, which never comes while it is stopped.
sleep 1
expect_signal_end "$boxel_pid" TERM "frozen" && echo "frozen: SIGTERM ended the start against a stopped compositor"
kill -CONT "$sway_pid"

# --- A compositor without desktop layers ----------------------------------------------------
start_weston 1 640 480
"$BOXEL" --root </dev/null >"$work/out" 2>"$work/err"
status=$?
[[ $status == 5 ]] || fail "no layers: status $status on Weston, expected 5"
[[ $(wc -l <"$work/err") == 1 ]] && grep -q "layer-shell" "$work/err" ||
  fail "no layers: expected one line about the missing layer-shell protocol: $(head -n 3 "$work/err")"
echo "no layers: $(cat "$work/err")"

finish "--root on sway: the background under a window, the overlay over it, swayidle's line, a new size followed, a stop at a frozen start; on Weston a fatal error"
