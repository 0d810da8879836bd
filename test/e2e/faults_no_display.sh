#!/usr/bin/env bash
# No display to open: `DISPLAY= boxel --window`, and full screen on a display number where no
# X server listens, each started from a terminal. The run stops with status 5 and the one line
# "boxel: Illegal function call in enterGraphicsMode: no X or Wayland display (...); --headless
# runs without one" on standard error, and leaves the terminal's settings exactly as they were
# (compared with `stty -a`). With the video driver named (SDL_VIDEODRIVER) and no display for
# it, the line names the driver and SDL's reason.
#
# Usage: bash faults_no_display.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_no_display.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools tmux

# A display number with neither a socket nor a lock file: no server is there.
unused_display() {
  local number
  for ((number = 90; number <= 150; number++)); do
    [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] || { echo ":$number"; return; }
  done
  echo ":151"
}

# Sound is kept out of it: the fault under test is the display alone.
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
expected="boxel: Illegal function call in enterGraphicsMode: no X or Wayland display (DISPLAY and WAYLAND_DISPLAY are unset or unreachable); --headless runs without one"
cases=(
  "empty_display||--window"
  "no_server_window|$(unused_display)|--window"
  "no_server_full_screen|$(unused_display)|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name display option <<<"$entry"
  options=()
  [[ -n $option ]] && options=("$option")
  DISPLAY=$display pane_start "$name" "$BOXEL" "${options[@]}" --keys 0:x,1:Esc || continue
  status=$(pane_wait "$name")
  if [[ -z $status ]]; then
    fail "$name: still running after 20 s"
    continue
  fi
  [[ $status == 5 ]] || fail "$name: exit status $status, expected 5"
  lines=$(pane_stderr "$name" | wc -l)
  first=$(pane_stderr "$name" | head -n 1)
  [[ $lines == 1 ]] || fail "$name: $lines lines on standard error, expected 1: $(pane_stderr "$name" | tr '\n' '|')"
  [[ $first == "$expected" ]] || fail "$name: error line '$first', expected '$expected'"
  pane_terminal_intact "$name"
  echo "$name (DISPLAY='$display'): status $status, '$first'"
done

# A video driver named by the user that finds no display: the message names the driver and
# gives SDL's reason.
for driver in wayland x11; do
  env -u DISPLAY SDL_VIDEODRIVER=$driver WAYLAND_DISPLAY=boxel-none-$$ XDG_RUNTIME_DIR="$work" \
    "$BOXEL" --window --mute --keys 0:x,1:Esc </dev/null >"$work/$driver.out" 2>"$work/$driver.err"
  status=$?
  line=$(head -n 1 "$work/$driver.err")
  echo "SDL_VIDEODRIVER=$driver: status $status, '$line'"
  [[ $status == 5 && $(wc -l <"$work/$driver.err") == 1 ]] ||
    fail "SDL_VIDEODRIVER=$driver: status $status, standard error: $(cat "$work/$driver.err")"
  [[ $line == "boxel: Illegal function call in enterGraphicsMode: "*"with the video driver $driver ("?*")" ]] ||
    fail "SDL_VIDEODRIVER=$driver: the message names not the driver and SDL's reason: '$line'"
done

finish "no display ends with status 5, one line and the terminal as it was; a named driver's failure names it"
