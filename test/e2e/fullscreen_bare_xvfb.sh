#!/usr/bin/env bash
# Full screen on a bare X server, with no window manager to act on the full-screen request (as
# under xinit or in a kiosk): at 1920x1080 and at 1280x1024 the picture fills the screen at
# 4:3, centred, between black bars. Space clears the drawing to a background colour that is
# not black, Enter then holds the picture; in a capture of the root window the pixels that are
# not black must reach exactly the 4:3 rectangle's four edges, and none lie outside it.
#
# Usage: bash fullscreen_bare_xvfb.sh path/to/boxel     (needs Xvfb, xwd and python3)

set -u
BOXEL=${1:?usage: fullscreen_bare_xvfb.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
e2e_setup
need_tools Xvfb xwd python3

# bounds FILE: prints "X0 Y0 X1 Y1 WIDTH HEIGHT" for the capture in FILE: the smallest
# rectangle holding every pixel that is not black, and the capture's size.
bounds() {
  python3 - "$here/helpers" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwd_image import read_xwd
width, height, rows = read_xwd(open(sys.argv[2], "rb").read())
x0, y0, x1, y1 = width, height, 0, 0
for y, row in enumerate(rows):
    lit = [x for x in range(width) if row[3 * x] or row[3 * x + 1] or row[3 * x + 2]]
    if lit:
        x0, x1 = min(x0, lit[0]), max(x1, lit[-1] + 1)
        y0, y1 = min(y0, y), max(y1, y + 1)
print(x0, y0, x1, y1, width, height)
PY
}

for entry in "1920x1080 240 0 1680 1080" "1280x1024 0 32 1280 992"; do
  read -r size ex0 ey0 ex1 ey1 <<<"$entry"
  start_xvfb "$size"

  "$BOXEL" --mute --time-of-day 12:00:00.00 --keys "0.3:x,0.6:Space,0.7:Enter" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  started_pids+=("$pid")
  # The picture is held at 0.7 s of the run's clock; the run may take a while to start.
  held_in_place() {
    kill -0 "$pid" 2>/dev/null || return 0
    xwd -silent -root >"$work/root.xwd"
    read -r x0 y0 x1 y1 width height < <(bounds "$work/root.xwd")
    [[ "$x0 $y0 $x1 $y1" == "$ex0 $ey0 $ex1 $ey1" ]]
  }
  wait_until held_in_place
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "$size: boxel ended early: $(cat "$work/err")"
  else
    echo "$size: picture at ($x0, $y0) to ($x1, $y1) on ${width}x$height"
    [[ "$x0 $y0 $x1 $y1" == "$ex0 $ey0 $ex1 $ey1" ]] ||
      fail "$size: the picture covers ($x0, $y0) to ($x1, $y1), expected ($ex0, $ey0) to ($ex1, $ey1)"
    kill "$pid"
    wait "$pid" 2>/dev/null
  fi
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done

finish "full screen without a window manager fills the screen 4:3, centred"
