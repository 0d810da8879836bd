#!/usr/bin/env bash
# Desktop CPU benchmark: Boxel beside three small X screensavers (qix, boxfit and deco from
# Debian's xscreensaver-data and xscreensaver-data-extra), each run alone on a private Xvfb,
# in a window and on the whole screen; and Boxel on a Wayland compositor (Weston, drawn by its
# X11 backend on a private Xvfb), natively and through the compositor's X server (XWayland). Each round runs every selected case once, in an order
# that rotates from round to round so that drift of the machine's load touches every case
# alike. A case starts its own X server (and openbox for Boxel's full screen), starts the
# program, lets it warm up, and then reads the CPU time of the program and of its X server
# from /proc/PID/stat over the round.
#
# Prints min / median / max of the program's and of its display server's CPU (% of one core)
# for each case (on Wayland: the compositor, with XWayland added when Boxel draws through it;
# and, apart, the Xvfb that stands for the compositor's screen), and the median of the
# per-round ratios Boxel / peer at the same screen size.
# Installs the Debian packages it needs (as root or through sudo). Not a test: ctest does not
# run it. See bench/README.md.
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
hacks=/usr/libexec/xscreensaver

usage() {
  cat <<EOF
usage: bench/desktop.sh [OPTION...]

  --rounds N       rounds (default 8)
  --seconds S      measured length of each case in a round, seconds (default 20)
  --warmup S       time from starting a program to the start of its measurement (default 3)
  --only LIST      run only these cases: comma-separated program names (boxel, qix, boxfit,
                   deco), modes (window, full, root, wl-window, wl-full, xwl-window, xwl-full)
                   or program:mode (boxel:root); a case runs when any entry names it
                   (default: all thirteen cases)
  --boxel PATH     the Boxel binary (default: build/boxel of this checkout)
  --tsv FILE       also write the summary as tab-separated values to FILE
  --raw FILE       also write every round's measurements as tab-separated values to FILE
  --help           this text

Cases: window mode on a 1280x1024x24 screen (Boxel --window --scale 2, the peers -window
-geometry 640x480); full screen and root window on a 1920x1080x24 screen (Boxel full screen
under openbox, Boxel --root, the peers -root). On Wayland (wl-*: only WAYLAND_DISPLAY set;
xwl-*: only DISPLAY, XWayland's): Weston with the pixman renderer on an Xvfb of the same
screen, Boxel --window --scale 2 and full screen. Boxel is muted; in window and full screen it
is given the key x at start so that it draws instead of waiting on its title screen.
EOF
}

die() {
  echo "desktop.sh: $*" >&2
  exit 2
}

rounds=8
seconds=20
warmup=3
only=
boxel=$top/build/boxel
tsv=
raw=
while (($# > 0)); do
  case $1 in
    --rounds | --seconds | --warmup | --only | --boxel | --tsv | --raw)
      (($# >= 2)) || die "$1 needs a value"
      name=${1#--}
      printf -v "$name" '%s' "$2"
      shift 2
      ;;
    --help | -h)
      usage
      exit 0
      ;;
    *) die "unknown argument '$1' (see --help)" ;;
  esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "--rounds must be a positive whole number"
[[ $seconds =~ ^[0-9]+(\.[0-9]+)?$ && ! $seconds =~ ^0+(\.0+)?$ ]] ||
  die "--seconds must be a positive number"
[[ $warmup =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "--warmup must be a number of seconds"

# Every case: program, mode, screen of its X server.
all_cases=(
  boxel:window qix:window boxfit:window deco:window
  boxel:full boxel:root qix:root boxfit:root deco:root
  boxel:wl-window boxel:xwl-window boxel:wl-full boxel:xwl-full
)
screen_of() {
  case ${1#*:} in
    window | wl-window | xwl-window) echo 1280x1024x24 ;;
    *) echo 1920x1080x24 ;;
  esac
}

cases=()
if [[ -z $only ]]; then
  cases=("${all_cases[@]}")
else
  IFS=, read -r -a wanted <<<"$only"
  for entry in "${wanted[@]}"; do
    known=0
    for case in "${all_cases[@]}"; do
      [[ $entry == "$case" || $entry == "${case%:*}" || $entry == "${case#*:}" ]] && known=1
    done
    ((known)) || die "--only: '$entry' names no case (cases: ${all_cases[*]})"
  done
  for case in "${all_cases[@]}"; do
    for entry in "${wanted[@]}"; do
      if [[ $entry == "$case" || $entry == "${case%:*}" || $entry == "${case#*:}" ]]; then
        cases+=("$case")
        break
      fi
    done
  done
fi

# --- What the selected cases need ---------------------------------------------------------

packages=(xvfb)
uses_boxel=0 uses_peers=0 uses_wm=0 uses_weston=0 uses_xwayland=0
for case in "${cases[@]}"; do
  case $case in
    boxel:full) uses_boxel=1 uses_wm=1 ;;
    boxel:wl-*) uses_boxel=1 uses_weston=1 ;;
    boxel:xwl-*) uses_boxel=1 uses_weston=1 uses_xwayland=1 ;;
    boxel:*) uses_boxel=1 ;;
    *) uses_peers=1 ;;
  esac
done
# deco is in xscreensaver-data, qix and boxfit in xscreensaver-data-extra.
((uses_peers)) && packages+=(xscreensaver-data xscreensaver-data-extra)
((uses_wm)) && packages+=(openbox x11-utils) # x11-utils: xprop, to see the window manager up
((uses_weston)) && packages+=(weston libdecor-0-plugin-1-cairo)
((uses_xwayland)) && packages+=(xwayland)

if ((uses_boxel)); then
  [[ -x $boxel ]] || die "no Boxel binary at $boxel (build it: cmake -S . -B build && cmake --build build -j4, or give --boxel PATH)"
fi

"$top/scripts/install-deps.sh" "${packages[@]}"
if ((uses_peers)); then
  for hack in qix boxfit deco; do
    [[ -x $hacks/$hack ]] || die "$hacks/$hack is missing after installing xscreensaver-data and xscreensaver-data-extra"
  done
fi

# --- Processes and clean-up ---------------------------------------------------------------

work=$(mktemp -d)
started=() # every process this script started and has not yet waited for

stop_process() {
  local pid=$1 tenths
  kill -TERM "$pid" 2>/dev/null || true
  for ((tenths = 0; tenths < 30; tenths++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

stop_all() {
  local i
  # Newest first: the program, then the window manager, then the X server under them.
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do stop_process "${started[i]}"; done
  started=()
}

# Sleeps $1 seconds in a way that a signal to this script interrupts at once (bash runs a
# trap only after a foreground command has ended, but during `wait` straight away).
sleep_pid=
pause() {
  sleep "$1" &
  sleep_pid=$!
  wait "$sleep_pid"
  sleep_pid=
}

# shellcheck disable=SC2317 # run by the traps
cleanup() {
  trap - EXIT INT TERM HUP
  [[ -n $sleep_pid ]] && kill "$sleep_pid" 2>/dev/null
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The servers are started as the end-to-end tests start them (test/e2e/display_servers.bash),
# in the scratch directory.
# shellcheck source=../test/e2e/display_servers.bash
source "$top/test/e2e/display_servers.bash"
server_dir=$work

# Starts an X server with screen $1 (WxHxD) on a display number it picks itself; sets
# xvfb_pid and display.
start_xvfb() {
  xvfb_start "$1" || die "$server_error"
  started+=("$xvfb_pid")
  display=$xvfb_display
}

# Starts Weston on $display, the Xvfb just started, whose screen ($1, WxHxD) its output fills
# at scale 1, with a socket of its own and, for $2 = xwayland, its X server; sets weston_pid,
# weston_socket and, with XWayland, xwayland_display.
start_weston() {
  local size=${1%x*}
  weston_start "$display" "${size%x*}" "${size#*x}" 1 "$2" || die "$server_error"
  started+=("$weston_pid")
}

# The CPU ticks of Weston's XWayland server, 0 when it has none (yet).
xwayland_ticks() {
  local pid
  pid=$(pgrep -P "$weston_pid" -x Xwayland | head -n 1)
  [[ -n $pid ]] && cpu_ticks "$pid" || echo 0
}

# Starts openbox on $display and waits until it has announced itself on the root window.
start_openbox() {
  openbox_start "$display" || die "$server_error"
  started+=("$openbox_pid")
}

# The command line of a case.
command_of() {
  local program=${1%:*} mode=${1#*:}
  case $program:$mode in
    boxel:window) echo "$boxel" --window --scale 2 --mute --keys 0:x ;;
    boxel:full | boxel:wl-full | boxel:xwl-full) echo "$boxel" --mute --keys 0:x ;;
    boxel:wl-window | boxel:xwl-window) echo "$boxel" --window --scale 2 --mute --keys 0:x ;;
    boxel:root) echo "$boxel" --root --mute ;;
    *:window) echo "$hacks/$program" -window -geometry 640x480 ;;
    *:root) echo "$hacks/$program" -root ;;
  esac
}

# CPU time of process $1 (all its threads), user + system, in clock ticks.
cpu_ticks() {
  local line fields
  { line=$(<"/proc/$1/stat"); } 2>/dev/null || return 1
  # The command name in parentheses may hold spaces: the fields after it start with the
  # state (field 3), so utime (field 14) and stime (field 15) are the 12th and 13th.
  read -r -a fields <<<"${line##*) }"
  echo $((fields[11] + fields[12]))
}

now_us() {
  local t=$EPOCHREALTIME
  echo $((10#${t%.*} * 1000000 + 10#${t#*.}))
}

ticks_per_second=$(getconf CLK_TCK)
samples=$work/samples.tsv
printf 'round\tcase\tscreen\twall_s\tprogram_pct\txserver_pct\thost_pct\n' >"$samples"
failed=0

# Runs case $1 in round $2 and appends its line to $samples.
run_case() {
  local case=$1 round=$2 screen program_pid command
  screen=$(screen_of "$case")
  start_xvfb "$screen"
  [[ $case == boxel:full ]] && start_openbox
  read -r -a command <<<"$(command_of "$case")"
  # env replaces itself with the program, so $! is the program's own process.
  weston_pid=
  case $case in
    boxel:wl-*)
      start_weston "$screen" native
      env -u XSCREENSAVER_WINDOW -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$weston_runtime" \
        WAYLAND_DISPLAY="$weston_socket" "${command[@]}" </dev/null >"$work/program.log" 2>&1 &
      ;;
    boxel:xwl-*)
      start_weston "$screen" xwayland
      env -u XSCREENSAVER_WINDOW -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$weston_runtime" \
        DISPLAY="$xwayland_display" "${command[@]}" </dev/null >"$work/program.log" 2>&1 &
      ;;
    *)
      env -u XSCREENSAVER_WINDOW -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" \
        "${command[@]}" </dev/null >"$work/program.log" 2>&1 &
      ;;
  esac
  program_pid=$!
  started+=("$program_pid")
  pause "$warmup"

  # The display server: the X server, or on Wayland the compositor (and its XWayland); the
  # host: the X server under the compositor, none for X cases.
  server_ticks() {
    if [[ -n $weston_pid ]]; then
      echo $(($(cpu_ticks "$weston_pid") + $(xwayland_ticks)))
    else
      cpu_ticks "$xvfb_pid"
    fi
  }
  host_ticks() {
    if [[ -n $weston_pid ]]; then cpu_ticks "$xvfb_pid"; else echo 0; fi
  }
  local p0 x0 h0 t0 p1 x1 h1 t1
  if p0=$(cpu_ticks "$program_pid") && x0=$(server_ticks) && h0=$(host_ticks); then
    t0=$(now_us)
    pause "$seconds"
    p1=$(cpu_ticks "$program_pid" || true)
    x1=$(server_ticks || true)
    h1=$(host_ticks || true)
    t1=$(now_us)
  fi
  if [[ -z ${p1:-} || -z ${x1:-} ]] || ! kill -0 "$program_pid" 2>/dev/null; then
    echo "desktop.sh: round $round: $case ended early; its output:" >&2
    tail -n 5 "$work/program.log" >&2
    failed=$((failed + 1))
  else
    awk -v r="$round" -v c="$case" -v s="$screen" -v hz="$ticks_per_second" \
      -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v h="$((h1 - h0))" -v us="$((t1 - t0))" 'BEGIN {
        wall = us / 1e6
        printf "%d\t%s\t%s\t%.3f\t%.3f\t%.3f\t%.3f\n", r, c, s, wall, p / hz / wall * 100, x / hz / wall * 100, h / hz / wall * 100
      }' >>"$samples"
  fi
  stop_all
}

echo "desktop.sh: $rounds rounds of ${#cases[@]} cases, ${seconds} s measured after ${warmup} s warm-up" >&2
for ((round = 1; round <= rounds; round++)); do
  count=${#cases[@]}
  for ((i = 0; i < count; i++)); do
    case=${cases[(i + round - 1) % count]}
    run_case "$case" "$round"
    line=$(tail -n 1 "$samples")
    if [[ $line == "$round	$case	"* ]]; then
      IFS=$'\t' read -r _ _ _ _ cpu xcpu hcpu <<<"$line"
      echo "round $round/$rounds  $case  program $cpu %  display server $xcpu %  host $hcpu %" >&2
    fi
  done
done

# --- Summary ------------------------------------------------------------------------------

[[ -n $raw ]] && cp "$samples" "$raw"

# min, median and max of the numbers on standard input, or "- - -" when there are none.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-\t-\t-"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f\t%.2f\t%.2f\n", v[1], m, v[NR]
  }'
}

# Column $2 (5: program, 6: display server, 7: the compositor's host) of every round of case $1.
column_of() {
  awk -F '\t' -v c="$1" -v k="$2" 'NR > 1 && $2 == c { print $k }' "$samples"
}

# Per-round ratios of column $3 between case $1 and case $2, over the rounds both finished.
ratios_of() {
  awk -F '\t' -v a="$1" -v b="$2" -v k="$3" '
    NR > 1 && $2 == a { top[$1] = $k }
    NR > 1 && $2 == b { bottom[$1] = $k }
    END { for (r in top) if ((r in bottom) && bottom[r] > 0) printf "%.4f\n", top[r] / bottom[r] }' "$samples"
}

label_of() {
  case $1 in
    boxel:window) echo "boxel --window --scale 2 (640x480)" ;;
    boxel:full) echo "boxel full screen (openbox)" ;;
    boxel:root) echo "boxel --root" ;;
    boxel:wl-window) echo "boxel --window --scale 2, Wayland" ;;
    boxel:wl-full) echo "boxel full screen, Wayland" ;;
    boxel:xwl-window) echo "boxel --window --scale 2, XWayland" ;;
    boxel:xwl-full) echo "boxel full screen, XWayland" ;;
    *:window) echo "${1%:*} -window -geometry 640x480" ;;
    *:root) echo "${1%:*} -root" ;;
  esac
}

summary=$work/summary.tsv
printf 'kind\tcase\tpeer\tscreen\tmeasure\tmin\tmedian\tmax\trounds\n' >"$summary"
echo
echo "CPU, % of one core: $rounds rounds of $seconds s after $warmup s warm-up"
printf '%-38s %-14s %22s   %22s   %22s\n' "" "" "program" "display server" "compositor's host"
printf '%-38s %-14s %6s %7s %7s   %6s %7s %7s   %6s %7s %7s\n' case screen min median max min median max min median max
for case in "${cases[@]}"; do
  screen=$(screen_of "$case")
  n=$(column_of "$case" 5 | wc -l)
  read -r pmin pmed pmax < <(column_of "$case" 5 | stats)
  read -r xmin xmed xmax < <(column_of "$case" 6 | stats)
  read -r hmin hmed hmax < <(column_of "$case" 7 | stats)
  printf '%-38s %-14s %6s %7s %7s   %6s %7s %7s   %6s %7s %7s\n' "$(label_of "$case")" "$screen" \
    "$pmin" "$pmed" "$pmax" "$xmin" "$xmed" "$xmax" "$hmin" "$hmed" "$hmax"
  printf 'cpu\t%s\t\t%s\tprogram\t%s\t%s\t%s\t%s\n' "$case" "$screen" "$pmin" "$pmed" "$pmax" "$n" >>"$summary"
  printf 'cpu\t%s\t\t%s\txserver\t%s\t%s\t%s\t%s\n' "$case" "$screen" "$xmin" "$xmed" "$xmax" "$n" >>"$summary"
done

# Boxel against each peer on the same screen: window against window, full screen and root
# against root.
pairs=()
for case in "${cases[@]}"; do
  [[ $case == boxel:* && $case != boxel:*wl-* ]] || continue
  want=root
  [[ $case == boxel:window ]] && want=window
  for peer in "${cases[@]}"; do
    [[ $peer != boxel:* && ${peer#*:} == "$want" ]] && pairs+=("$case $peer")
  done
done
if ((${#pairs[@]} > 0)); then
  echo
  echo "Boxel / peer, per-round ratio: median (min-max) over the rounds both finished"
  printf '%-70s %-20s %s\n' "" program "X server"
  for pair in "${pairs[@]}"; do
    read -r case peer <<<"$pair"
    screen=$(screen_of "$case")
    n=$(ratios_of "$case" "$peer" 5 | wc -l)
    read -r pmin pmed pmax < <(ratios_of "$case" "$peer" 5 | stats)
    read -r xmin xmed xmax < <(ratios_of "$case" "$peer" 6 | stats)
    program_ratio=- xserver_ratio=-
    [[ $pmed == - ]] || program_ratio="$pmed ($pmin-$pmax)"
    [[ $xmed == - ]] || xserver_ratio="$xmed ($xmin-$xmax)"
    printf '%-70s %-20s %s\n' "$(label_of "$case") / $(label_of "$peer")" \
      "$program_ratio" "$xserver_ratio"
    printf 'ratio\t%s\t%s\t%s\tprogram\t%s\t%s\t%s\t%s\n' "$case" "$peer" "$screen" "$pmin" "$pmed" "$pmax" "$n" >>"$summary"
    printf 'ratio\t%s\t%s\t%s\txserver\t%s\t%s\t%s\t%s\n' "$case" "$peer" "$screen" "$xmin" "$xmed" "$xmax" "$n" >>"$summary"
  done
fi
[[ -n $tsv ]] && cp "$summary" "$tsv"

if ((failed > 0)); then
  echo "desktop.sh: $failed case run(s) ended early and are left out" >&2
  exit 1
fi
exit 0
