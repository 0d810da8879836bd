#!/usr/bin/env bash
# CPU and system calls of one Boxel case on a private Xvfb, for the presenting work (see
# bench/README.md; bench/desktop.sh compares Boxel with peer screensavers).
#
# Usage: bench/present_cpu.sh path/to/boxel window|full|root [SECONDS] [strace|perf]
#   window: --window --scale 2 on 1280x1024; full: full screen on 1920x1080 with openbox;
#   root: --root on 1920x1080. Boxel is muted, passes the title at 0.5 s and is measured
#   from 3 s on: CPU % of one core of Boxel and of the X server from /proc/PID/stat, or with
#   "strace" the system calls per second (strace -c -f), or with "perf" also Boxel's
#   task-clock over the same stretch (perf stat, finer than the clock ticks of /proc).
set -u
BOXEL=${1:?usage: present_cpu.sh path/to/boxel window|full|root [SECONDS] [strace|perf]}
MODE=${2:?usage: present_cpu.sh path/to/boxel window|full|root [SECONDS] [strace|perf]}
SECONDS_MEASURED=${3:-20}
STRACE=
PERF=
case ${4:-} in
  strace) STRACE=1 ;;
  perf) PERF=1 ;;
  "") ;;
  *) echo "present_cpu: unknown tool ${4}" >&2; exit 2 ;;
esac
work=$(mktemp -d)
case $MODE in
  window) size=1280x1024x24 args=(--window --scale 2) ;;
  full) size=1920x1080x24 args=() ;;
  root) size=1920x1080x24 args=(--root) ;;
  *) echo "present_cpu: unknown case $MODE" >&2; exit 2 ;;
esac
# The servers start as the end-to-end tests start them.
# shellcheck source=../test/e2e/display_servers.bash
source "$(dirname "$0")/../test/e2e/display_servers.bash"
server_dir=$work
xvfb_start "$size" || { echo "present_cpu: $server_error" >&2; exit 1; }
xvfb=$xvfb_pid
export DISPLAY=$xvfb_display SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
wm=
if [[ $MODE == full ]]; then
  openbox_start "$DISPLAY" || { echo "present_cpu: $server_error" >&2; exit 1; }
  wm=$openbox_pid
fi
# A fixed time of day seeds the drawing alike in every run, so that runs (and builds) draw the
# same boxes: their sizes, and so the pixels changed a refresh, differ widely between seeds.
"$BOXEL" "${args[@]}" --mute --time-of-day 12:00:00.00 --keys 0.5:x </dev/null >/dev/null 2>"$work/err" &
boxel=$!
sleep 3
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
b0=$(ticks "$boxel") x0=$(ticks "$xvfb")
if [[ -n $STRACE ]]; then
  timeout -s INT "$SECONDS_MEASURED" strace -c -f -p "$boxel" -o "$work/strace" 2>/dev/null
elif [[ -n $PERF ]]; then
  perf stat -x, -e task-clock -p "$boxel" -o "$work/perf" -- sleep "$SECONDS_MEASURED"
else
  sleep "$SECONDS_MEASURED"
fi
b1=$(ticks "$boxel") x1=$(ticks "$xvfb")
hz=$(getconf CLK_TCK)
awk -v m="$MODE" -v b=$((b1 - b0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$SECONDS_MEASURED" \
  'BEGIN { printf "%s: boxel %.2f %% of a core, X server %.2f %%\n", m, 100 * b / hz / s, 100 * x / hz / s }'
if [[ -n $PERF ]]; then
  awk -F, -v s="$SECONDS_MEASURED" '$3 == "task-clock" { printf "task-clock %.1f ms: %.3f %% of a core\n", $1, $1 / s / 10 }' "$work/perf"
fi
if [[ -n $STRACE ]]; then
  awk -v s="$SECONDS_MEASURED" '/total/ { printf "system calls per second: %.0f\n", $4 / s }' "$work/strace"
  grep -E ' (poll|recvmsg|recvfrom|writev|sendto|clock_nanosleep)$' "$work/strace"
fi
kill "$boxel" 2>/dev/null
[[ -n $wm ]] && kill "$wm"
kill "$xvfb"
wait 2>/dev/null
rm -rf "$work"
