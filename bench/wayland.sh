#!/usr/bin/env bash
# Wayland CPU benchmark: Boxel on sway (headless backend, pixman) and on kwin (nested in a
# private Xvfb), natively and through the compositor's X server (XWayland), in a window and full
# screen, side by side. Each round runs every case once, in an order that rotates from round to
# round. A case starts its compositor with XWayland, starts Boxel (natively: only
# WAYLAND_DISPLAY set; through XWayland: only DISPLAY, XWayland's), lets it warm up, then reads
# the CPU time of Boxel, of the compositor and of XWayland from /proc/PID/stat.
#
# Prints, per case, the median over the rounds of Boxel's, the compositor's and XWayland's CPU
# (% of one core) and of their total. XWayland runs in both paths (the compositor starts it);
# natively it only idles. Not a test: ctest does not run it. See bench/README.md.
#
# usage: bench/wayland.sh [--rounds N] [--seconds S] [--warmup S] [--only LIST] [--boxel PATH]
#   --only: comma-separated words matched against case names (sway, kwin, window, full,
#   native, xwayland; e.g. sway-window-native). Runs as root (the compositors run as nobody).
set -euo pipefail
export LC_ALL=C

top=$(cd "$(dirname "$0")/.." && pwd)
rounds=3 seconds=20 warmup=4 only= boxel=$top/build/boxel
while (($# > 0)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --boxel) boxel=$2; shift 2 ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
"$top/scripts/install-deps.sh" sway kwin-wayland xwayland xvfb dbus-daemon procps

work=$(mktemp -d)
chmod 711 "$work"
pids=()
cleanup() {
  local pid
  if [[ -n ${comp_pid:-} ]]; then kill "$comp_pid" 2>/dev/null || true; fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)
# kwin_wayland carries a file capability that a container may refuse to execute; a copy has none.
mkdir -p "$work/kwin-bin"
cp /usr/bin/kwin_wayland "$work/kwin-bin/kwin_wayland"

ticks() {
  local line
  { line=$(<"/proc/$1/stat"); } 2>/dev/null || { echo 0; return; }
  line=${line##*) }
  read -r -a f <<<"$line"
  echo $((f[11] + f[12]))
}

runtime_dir() {
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  chown nobody: "$dir"
  echo "$dir"
}
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)

# start_compositor NAME: starts it with XWayland; sets comp_pid, xwl_pid, wl_socket, xwl_display,
# runtime.
start_compositor() {
  local i
  xwl_pid= xwl_display= xwl_auth=
  if [[ $1 == sway ]]; then
    runtime=$(runtime_dir "sway-$RANDOM")
    printf 'output HEADLESS-1 mode 1280x960 position 0 0 bg #203040 solid_color\ndefault_border pixel 1\nxwayland force\n' \
      >"$runtime/config"
    chmod 644 "$runtime/config"
    env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
      WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 "${as_nobody[@]}" sway --config "$runtime/config" \
      >"$work/sway.log" 2>&1 &
    comp_pid=$!
    pids+=("$comp_pid")
    for ((i = 0; i < 100; i++)); do
      wl_socket=$(cd "$runtime" && ls wayland-? 2>/dev/null | head -n 1) || true
      sock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1) || true
      [[ -n $wl_socket && -n $sock ]] && break
      sleep 0.1
    done
    SWAYSOCK=$sock swaymsg exec "echo \$DISPLAY >$runtime/display" >/dev/null
  else
    runtime=$(runtime_dir "kwin-$RANDOM")
    rm -f "$work/xvfb.display"
    Xvfb -displayfd 9 -screen 0 1280x960x24 -nolisten tcp -noreset 9>"$work/xvfb.display" 2>/dev/null &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    for ((i = 0; i < 100; i++)); do [[ -s $work/xvfb.display ]] && break; sleep 0.1; done
    env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" DISPLAY=":$(head -n 1 "$work/xvfb.display")" \
      "${as_nobody[@]}" dbus-run-session -- "$work/kwin-bin/kwin_wayland" --x11-display ":$(head -n 1 "$work/xvfb.display")" \
      --socket wayland-bench --width 1280 --height 960 --xwayland --no-lockscreen --no-global-shortcuts \
      >"$work/kwin.log" 2>&1 &
    pids+=("$!")
    local session=$!
    for ((i = 0; i < 150; i++)); do
      comp_pid=$(pgrep -P "$session" -f kwin_wayland || true)
      [[ -n $comp_pid && -S $runtime/wayland-bench ]] && break
      sleep 0.1
    done
    wl_socket=wayland-bench
  fi
  for ((i = 0; i < 150; i++)); do
    # This compositor's XWayland: the one that has its runtime directory.
    xwl_pid=
    for pid in $(pgrep -u nobody -x Xwayland || true); do
      grep -qzx "XDG_RUNTIME_DIR=$runtime" "/proc/$pid/environ" 2>/dev/null && xwl_pid=$pid
    done
    if [[ -n $xwl_pid ]]; then
      if [[ $1 == sway ]]; then
        xwl_display=$(cat "$runtime/display" 2>/dev/null || true)
      else
        xwl_display=$(tr '\0' '\n' <"/proc/$xwl_pid/cmdline" | grep -m1 '^:[0-9]' || true)
      fi
      # XWayland may ask for its own authorization cookie (kwin's does): Boxel takes it.
      xwl_auth=$(tr '\0' '\n' <"/proc/$xwl_pid/cmdline" | grep -A1 -x -- -auth | tail -n +2 || true)
      [[ -n $xwl_display ]] && break
    fi
    sleep 0.1
  done
  [[ -n $xwl_display ]] || { echo "wayland.sh: $1 started no XWayland" >&2; exit 1; }
  sleep 3  # a loaded machine: the compositor settles before Boxel connects
}

# kwin is not among pids: it runs under dbus-run-session, which leaves it running when it is
# ended itself (48 kwins left behind by repeated runs, each drawing on).
stop_compositor() {
  local pid
  if [[ -n ${comp_pid:-} ]]; then kill "$comp_pid" 2>/dev/null || true; fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

# measure COMPOSITOR MODE PATH: prints "boxel compositor xwayland" in % of one core.
measure() {
  local args=(--mute --keys 0:x) boxel_pid b0 c0 x0 b1 c1 x1
  [[ $2 == window ]] && args+=(--window --scale 2)
  start_compositor "$1"
  # Boxel runs as the compositor's user: XWayland lets in only that user's clients.
  if [[ $3 == native ]]; then
    "${as_nobody[@]}" env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$wl_socket" SDL_AUDIODRIVER=dummy \
      "$boxel" "${args[@]}" >/dev/null 2>"$work/boxel.err" &
  else
    "${as_nobody[@]}" env -u WAYLAND_DISPLAY DISPLAY="$xwl_display" XAUTHORITY="${xwl_auth:-/dev/null}" SDL_AUDIODRIVER=dummy "$boxel" "${args[@]}" >/dev/null 2>"$work/boxel.err" &
  fi
  boxel_pid=$!
  pids+=("$boxel_pid")
  sleep "$warmup"
  b0=$(ticks "$boxel_pid") c0=$(ticks "$comp_pid") x0=$(ticks "$xwl_pid")
  sleep "$seconds"
  b1=$(ticks "$boxel_pid") c1=$(ticks "$comp_pid") x1=$(ticks "$xwl_pid")
  if ! kill -0 "$boxel_pid" 2>/dev/null; then
    echo "wayland.sh: boxel ended early in $1 $2 $3: $(cat "$work/boxel.err" 2>/dev/null)" >&2
    stop_compositor
    return 1
  fi
  stop_compositor
  awk -v b=$((b1 - b0)) -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v t="$seconds" -v hz="$hz" \
    'BEGIN { printf "%.1f %.1f %.1f\n", 100*b/hz/t, 100*c/hz/t, 100*x/hz/t }'
}

cases=()
for comp in sway kwin; do
  for mode in window full; do
    for path in native xwayland; do
      name=$comp-$mode-$path
      if [[ -n $only ]]; then
        keep=0
        IFS=, read -r -a words <<<"$only"
        for word in "${words[@]}"; do [[ $name == *"$word"* ]] && keep=1; done
        ((keep)) || continue
      fi
      cases+=("$name")
    done
  done
done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for ((round = 0; round < rounds; round++)); do
  for ((i = 0; i < ${#cases[@]}; i++)); do
    name=${cases[$(((i + round) % ${#cases[@]}))]}
    IFS=- read -r comp mode path <<<"$name"
    # A case that fails (the compositor too slow to take Boxel on a loaded machine) is tried again.
    for try in 1 2; do
      if figures=$(measure "$comp" "$mode" "$path"); then
        echo "$name $figures" >>"$work/raw"
        break
      fi
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %8s %11s %9s %7s   (%% of one core, median of %d rounds of %d s)\n' case boxel compositor xwayland total \
  "$rounds" "$seconds"
for name in "${cases[@]}"; do
  grep "^$name " "$work/raw" | awk '{ print $2, $3, $4, $2 + $3 + $4 }' | sort -n -k4 |
    awk -v name="$name" '{ row[NR] = $0 } END { split(row[int((NR + 1) / 2)], m, " ");
      printf "%-24s %8.1f %11.1f %9.1f %7.1f\n", name, m[1], m[2], m[3], m[4] }'
done
