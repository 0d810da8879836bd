#!/usr/bin/env bash
# No picture without a change: on sway (headless backend), a run of a known number of frames
# commits at most one picture per frame of the drawing to its picture surface (counted in the
# client's own protocol log, WAYLAND_DEBUG=1), besides the title screen's and one for each time
# the compositor configured the window (an expose). Runs at 35 and at 70 frames a second, with
# and without the --fps overlay, on an output refreshed 60 and 30 times a second: a slow output
# calls for pictures less often than the drawing makes frames, which must then be joined, not
# sent twice. A window on a workspace not shown, which sway asks for no pictures, is sent none.
#
# Usage: bash wayland_sway_pictures.sh path/to/boxel     (needs sway, swaymsg, python3)

set -u
BOXEL=${1:?usage: wayland_sway_pictures.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools sway swaymsg python3

quiet_wayland_library_leaks
start_sway 1280 800 1

# pictures NAME FRAMES ARGUMENT...: a window run of FRAMES frames with ARGUMENTs; checks the
# pictures its log shows committed.
pictures() {
  local name=$1 frames=$2 result
  shift 2
  WAYLAND_DEBUG=1 timeout 60 "$BOXEL" --window --scale 2 --mute --keys 0:x --frames "$frames" "$@" </dev/null \
    >"$work/$name.out" 2>"$work/$name.log"
  local status=$?
  if [[ $status != 0 ]]; then
    fail "$name: the run ended with status $status: $(grep -v '^\[' "$work/$name.log" | tail -n 3)"
    return
  fi
  result=$(python3 - "$work/$name.log" "$frames" <<'PY'
import re, sys
log = open(sys.argv[1], errors="replace").read()
frames = int(sys.argv[2])
# The picture's surface is the one Boxel lays over SDL's as a subsurface.
made = re.search(r"get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+), wl_surface@\d+\)", log)
if not made:
    sys.exit("no picture surface in the log")
commits = len(re.findall(r"-> wl_surface@%s\.commit\(\)" % made.group(1), log))
configures = len(re.findall(r"\] xdg_toplevel@\d+\.configure\(", log))
allowed = frames + 1 + configures
print("%d pictures for %d frames, %d configures (at most %d)" % (commits, frames, configures, allowed))
sys.exit(0 if 0 < commits <= allowed else 1)
PY
)
  local verdict=$?
  echo "$name: $result"
  ((verdict == 0)) || fail "$name: $result"
  rm -f "$work/$name.log"
}

# commits LOG [MARK]: how many pictures the picture's surface committed in the protocol log LOG
# (after the line MARK, when given).
commits() {
  python3 - "$@" <<'PY'
import re, sys
log = open(sys.argv[1], errors="replace").read()
if len(sys.argv) > 2:
    before, _, log = log.partition(sys.argv[2])
    made = re.search(r"get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+), wl_surface@\d+\)", before)
else:
    made = re.search(r"get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+), wl_surface@\d+\)", log)
print(len(re.findall(r"-> wl_surface@%s\.commit\(\)" % made.group(1), log)) if made else 0)
PY
}

# A hidden window is sent no pictures (one or two for a change of its state aside): sway asks a
# window on a workspace not shown for none (no frame callbacks), while it still releases each
# buffer as the next comes.
hidden() {
  local log=$work/hidden.log pid drawn after
  : >"$log"
  WAYLAND_DEBUG=1 "$BOXEL" --window --scale 2 --mute --keys 0:x </dev/null >"$work/hidden.out" 2>>"$log" &
  pid=$!
  started_pids+=("$pid")
  drawing() { (($(commits "$log") >= 20)); }
  wait_until drawing || fail "hidden: the window drew no pictures: $(grep -v '^\[' "$log" | tail -n 3)"
  swaymsg workspace 2 >/dev/null
  sleep 0.5 # what the compositor had asked for before still comes
  echo "=== hidden" >>"$log"
  sleep 2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  swaymsg workspace 1 >/dev/null
  drawn=$(commits "$log")
  after=$(commits "$log" "=== hidden")
  echo "hidden: $after pictures in 2 s on a workspace not shown ($drawn in all)"
  ((after <= 2)) || fail "hidden: $after pictures were sent in 2 s to a window not shown (at most 2)"
}
hidden

for refresh in 60 30; do
  swaymsg output HEADLESS-1 mode "1280x800@${refresh}Hz" >/dev/null
  pictures "at-${refresh}Hz-35" 140 --frame-rate 35
  pictures "at-${refresh}Hz-70" 280
  pictures "at-${refresh}Hz-35-fps" 140 --frame-rate 35 --fps
done

finish "on sway a window commits no more pictures than frames (the title and configures aside), with and without --fps, and none when hidden"
