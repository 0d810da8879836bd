#!/usr/bin/env bash
# A window uncovered shows the picture it showed before, on a virtual X server. While Boxel
# draws, each present sends only the changed rectangles, and on X those go through a small
# staging buffer rather than the window-sized one; when the window is unmapped and mapped
# again (as a window manager does on a desktop switch; the server forgets its contents), the
# whole window is sent again, and must show the drawing as it is held, not an older picture.
# At two sizes: scale 2 (each screen pixel a whole 2 x 2) and scale 3 (rows mixed at edges).
#
# Usage: bash expose_xvfb.sh path/to/boxel     (needs Xvfb, xdotool, xwd and python3)

set -u
BOXEL=${1:?usage: expose_xvfb.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
e2e_setup
need_tools xdotool xwd python3
start_xvfb

# compare A B: "same", or how the two captures differ.
compare() {
  python3 - "$here/helpers" "$1" "$2" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwd_image import read_xwd
w1, h1, a = read_xwd(open(sys.argv[2], "rb").read())
w2, h2, b = read_xwd(open(sys.argv[3], "rb").read())
if (w1, h1) != (w2, h2):
    print("sizes %dx%d and %dx%d" % (w1, h1, w2, h2)); sys.exit()
differ = sum(1 for ra, rb in zip(a, b) for x in range(0, len(ra), 3) if ra[x:x + 3] != rb[x:x + 3])
lit = sum(1 for ra in a for v in ra if v)
print("same" if differ == 0 and lit > 0 else "%d pixels differ, %d colour values lit" % (differ, lit))
PY
}

for scale in 2 3; do
  # Three seconds of drawing past the title, then Enter holds the picture.
  start_window --window --scale "$scale" --mute --keys "0.5:x,3.5:Enter"
  start=$EPOCHREALTIME
  sleep_since "$start" 5
  xwd -silent -id "$window" >"$work/held.xwd"
  xdotool windowunmap --sync "$window"
  xdotool windowmap --sync "$window"
  # The whole window is sent at the next present, within a refresh or two.
  sleep 1
  xwd -silent -id "$window" >"$work/uncovered.xwd"
  result=$(compare "$work/held.xwd" "$work/uncovered.xwd")
  echo "scale $scale: $result"
  [[ $result == same ]] || fail "scale $scale: the uncovered window does not show the held picture: $result"
  kill "$pid"
  wait "$pid" 2>/dev/null
done

finish "an uncovered window shows the held drawing again, at scales 2 and 3"
