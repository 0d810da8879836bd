#!/usr/bin/env bash
# The graphics-processor presenter, which desktops with a GPU take and a virtual X server does
# not: the test-only switch BOXEL_TEST_RENDERER=gpu forces it onto Mesa's OpenGL under Xvfb
# (llvmpipe), BOXEL_TEST_RENDERER=cpu forces the processor presenter. The same run (a fixed
# time of day and key script, so the same screen at the same moments) is made with each, and
# the window is captured at four points: the title, the drawing held by Enter, a new
# background colour (a palette register change) held again, and after a resize. Each capture
# of the GPU run must match the CPU run's, pixel for pixel within rounding of the smooth scale.
# The drawing's random numbers are seeded when the title's key arrives, on the real clock, so
# two runs may draw differently: a pair of runs whose held drawings start from different
# background colours is made again (at most three times).
#
# Usage: bash gpu_present_xvfb.sh path/to/boxel     (needs Xvfb, xdotool, xwd, python3 and
# Mesa's OpenGL drivers, libgl1-mesa-dri)

set -u
BOXEL=${1:?usage: gpu_present_xvfb.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
e2e_setup
need_tools xdotool xwd python3
if ! compgen -G "/usr/lib/*/dri/swrast_dri.so" >/dev/null; then
  echo "FAIL: Mesa's OpenGL drivers (libgl1-mesa-dri) are needed for this test"
  exit 1
fi
start_xvfb

# The moments of the captures, in seconds from the window's appearing (the run's clock started
# a little before); the keys fall well between them. Keys that share a moment are all found at once, so what the
# screen holds when Enter holds it does not depend on how the run's start fell against real time.
keys="5:x,5:Enter,9:x,9:Space,9:Enter"
captures=(3.5 7.5 11.5 13.0)
names=(title drawing palette resized)

run() {
  local renderer=$1 start
  BOXEL_TEST_RENDERER=$renderer "$BOXEL" --window --scale 2 --mute --time-of-day 12:00:00.00 --keys "$keys" \
    </dev/null >"$work/out" 2>"$work/err" &
  local pid=$!
  started_pids+=("$pid")
  local window
  window=$(boxel_window "$pid")
  [[ -n $window ]] || { fail "$renderer: no window appeared: $(cat "$work/err")"; return; }
  # The run's own start: its clock runs from before its window appeared, however long the
  # start took.
  start=$EPOCHREALTIME
  # Which presenter drew: only the OpenGL path maps Mesa's driver.
  sleep 0.3
  if grep -q swrast_dri "/proc/$pid/maps"; then used=gpu; else used=cpu; fi
  [[ $used == "$renderer" ]] || fail "$renderer: the run used the $used presenter"
  local i
  for i in "${!captures[@]}"; do
    sleep_since "$start" "${captures[$i]}"
    xwd -silent -id "$window" >"$work/$renderer.${names[$i]}.xwd"
    # The resize comes after the third capture, while the picture is held.
    ((i == 2)) && xdotool windowsize "$window" 800 520
  done
  kill "$pid"
  wait "$pid" 2>/dev/null
}

# corner FILE: the colour of the capture's pixel (8, 8), as "R G B".
corner() {
  python3 - "$here/helpers" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwd_image import read_xwd
_, _, rows = read_xwd(open(sys.argv[2], "rb").read())
print(*rows[8][24:27])
PY
}

for attempt in 1 2 3; do
  run cpu
  run gpu
  [[ $(corner "$work/cpu.drawing.xwd") == "$(corner "$work/gpu.drawing.xwd")" ]] && break
  echo "attempt $attempt: the two runs drew from different seeds; again"
done

for name in "${names[@]}"; do
  result=$(python3 - "$here/helpers" "$work/cpu.$name.xwd" "$work/gpu.$name.xwd" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwd_image import read_xwd
w1, h1, a = read_xwd(open(sys.argv[2], "rb").read())
w2, h2, b = read_xwd(open(sys.argv[3], "rb").read())
if (w1, h1) != (w2, h2):
    print("sizes %dx%d and %dx%d" % (w1, h1, w2, h2)); sys.exit()
far = worst = lit = 0
for ra, rb in zip(a, b):
    for x in range(len(ra)):
        d = abs(ra[x] - rb[x])
        worst = max(worst, d)
        far += d > 8
    lit += sum(1 for v in ra if v)
print("ok %dx%d worst %d far %d lit %d" % (w1, h1, worst, far, lit))
PY
)
  echo "$name: $result"
  read -r verdict size _ worst _ far _ lit <<<"$result"
  [[ $verdict == ok ]] || { fail "$name: $result"; continue; }
  # The smooth scale may round an edge pixel's mix differently; nothing else may differ.
  ((far * 1000 <= ${size%x*} * ${size#*x} * 3)) || fail "$name: $far colour values differ by more than 8 ($result)"
  ((lit > 0)) || fail "$name: the capture is black"
done
# Each capture shows a new stage of the run.
for renderer in cpu gpu; do
  cmp -s "$work/$renderer.title.xwd" "$work/$renderer.drawing.xwd" && fail "$renderer: the title was still shown when the drawing was held"
  cmp -s "$work/$renderer.drawing.xwd" "$work/$renderer.palette.xwd" && fail "$renderer: the new background colour was not shown"
done

finish "the GPU presenter shows what the CPU presenter shows: title, drawing, palette change, resize"
