#!/usr/bin/env bash
# Boxel on sway (headless backend, pixman) at desktop scales 1, 1.25, 1.5, 1.75 and 2: full
# screen and in a window, every device pixel of the screen (grim) is the headless run's screen
# as Boxel's sharp scaling lays it out at the output's device pixels: a pixel inside a screen
# pixel has its palette colour exactly, a pixel on an edge only mixes the two sides. A picture
# made at another scale and resampled by the compositor (as a buffer at the next whole scale,
# shrunk) blends neighbours inside screen pixels, which the check finds.
#
# The output is 1680 x 1050, which every one of these scales divides, so that the logical
# desktop is a whole number of units; the window is tiled with gaps (no border) that put its
# edges on whole device pixels at every scale, as a compositor that knows fractional scales
# places windows. (Sway 1.7 rounds each edge of a window on its own, so a window whose edges
# fall between device pixels is one device pixel narrower or wider than its buffer: nothing a
# client is told lets it match that.)
#
# A floating window, which sway sizes by the window geometry Boxel gives (its own account of its
# window), is the 640 x 480 of --scale 2 at scales 1 and 2, and exact too.
#
# A scale changed while Boxel runs ("1>1.5": started at 1, then 1.5) gives the same picture as
# a start at the new scale.
#
# Usage: bash wayland_sway_scales.sh path/to/boxel     (needs sway, swaymsg, grim, python3)

set -u
BOXEL=${1:?usage: wayland_sway_scales.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools sway swaymsg grim python3

options=(--mute --time-of-day 12:00:00.00 --keys "1:x,1:Enter")
"$BOXEL" --headless "${options[@]}" --screenshot "$work/held.png" >"$work/headless.out" 2>&1 ||
  fail "the headless run failed: $(cat "$work/headless.out")"

quiet_wayland_library_leaks
start_sway 1680 1050 1
swaymsg 'default_border none' >/dev/null
swaymsg 'gaps inner all set 4' >/dev/null
swaymsg 'gaps outer all set 2' >/dev/null

# exact NAME SCALE SIZE ARGUMENT...: Boxel with ARGUMENTs holds its picture on the output at
# SCALE; every device pixel of the screen where sway shows it must be the sharp picture, and the
# window's content must be SIZE ("W H", logical) unless SIZE is empty. SCALE "A>B": Boxel starts
# at scale A, which becomes B once its picture is shown (a user changing the desktop's scale).
exact() {
  local name=$1 scale=$2 size=$3 pid result place shown
  shift 3
  swaymsg output HEADLESS-1 scale "${scale%>*}" >/dev/null
  "$BOXEL" "$@" "${options[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  started_pids+=("$pid")
  # Until sway shows the window (a loaded machine may take a while), then for the held picture.
  boxel_placed() {
    kill -0 "$pid" 2>/dev/null || return 0
    place=$(swaymsg -t get_tree | python3 "$e2e_helpers/sway_picture.py" "$scale")
    [[ -n $place ]]
  }
  place=
  if [[ $scale == *">"* ]]; then
    local to=${scale#*>}
    scale=${scale%>*}
    wait_until -t 30 boxel_placed && sleep 1
    swaymsg output HEADLESS-1 scale "$to" >/dev/null
    scale=$to
    place=
  fi
  wait_until -t 30 boxel_placed
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "$name: boxel ended early: $(cat "$work/$name.err")"
    return
  fi
  sleep 2
  grim -t ppm "$work/$name.ppm"
  shown=$(swaymsg -t get_tree | python3 "$e2e_helpers/sway_picture.py" --size)
  kill "$pid"
  wait "$pid" 2>/dev/null
  if [[ -z $place ]]; then
    fail "$name: sway has no window named Boxel"
    return
  fi
  # shellcheck disable=SC2086
  result=$(python3 "$e2e_helpers/exact_picture.py" "$work/$name.ppm" "$work/held.png" $place)
  echo "$name (picture at $place): $result"
  [[ $result == "exact at"* ]] || fail "$name: $result"
  rm -f "$work/$name.ppm"
  [[ -z $size || $shown == "$size" ]] || fail "$name: the window is $shown, not $size"
}

for scale in 1 1.25 1.5 1.75 2; do
  exact "full-$scale" "$scale" ""
  exact "window-$scale" "$scale" "" --window --scale 1
done
for change in "1>1.5" "1.75>1.25" "1.5>2"; do
  exact "full-$change" "$change" ""
  exact "window-$change" "$change" "" --window --scale 1
done
swaymsg 'for_window [title="^Boxel$"] floating enable' >/dev/null
for scale in 1 2; do
  exact "floating-$scale" "$scale" "640 480" --window --scale 2
done

finish "full screen and a window on sway at scales 1, 1.25, 1.5, 1.75 and 2, and after the scale changed under them, are Boxel's sharp picture in every device pixel, a floating window keeps its size at scales 1 and 2"
