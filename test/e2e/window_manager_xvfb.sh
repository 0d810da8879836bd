#!/usr/bin/env bash
# The default window under a window manager (openbox, on a 1280 x 1024 virtual X server): the
# largest scale whose window fits the screen together with the frame the manager puts around
# it. At scale 4 the picture alone is 1280 x 960, which fills the width: with its frame the
# window would run past the screen's edges, so it must open at scale 3, 960 x 720, and the
# frame must lie wholly on the screen. The same window comes from every path: opened with
# --window, left full screen with Alt+Enter after a full-screen start, and back from full screen
# after two presses. Each run ends on Escape with status 0.
#
# Usage: bash window_manager_xvfb.sh path/to/boxel     (needs Xvfb, openbox, xdotool, xprop)

set -u
BOXEL=${1:?usage: window_manager_xvfb.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_setup
need_boxel
need_tools openbox xdotool xprop xwininfo

start_xvfb
read -r screen_width screen_height < <(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')
start_openbox

# window_state: sets x, y, width, height of the window's picture area, and left, right, top,
# bottom of its frame (empty while the manager has given none); full is 1 while it is full screen.
window_state() {
  local extents
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"$extents"
  full=0
  xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && full=1
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }
    /^  Width:/ { print "width=" $2 } /^  Height:/ { print "height=" $2 }')"
}

# The window is full screen ($1 = 1), or a window with its frame ($1 = 0).
in_state() {
  window_state
  if [[ $1 == 1 ]]; then
    ((full == 1))
  else
    ((full == 0)) && [[ -n $left ]] && ((left + right + top + bottom > 0))
  fi
}

# Each case: the options, and the Alt+Enter presses that lead to a window.
cases=(
  "--window|"
  "|1"
  "--window|2"
)
# Keys are typed as a keyboard types them (XTEST), into the window that has the focus: the window
# manager gives it to Boxel's window as it maps it.
for entry in "${cases[@]}"; do
  options=${entry%|*} presses=${entry#*|} failed_before=$failures
  what="${options:-full screen}${presses:+, Alt+Enter x $presses}"
  # shellcheck disable=SC2086 # the options are words
  start_window $options --mute
  full_now=0
  [[ -z $options ]] && full_now=1
  wait_until in_state "$full_now" || fail "$what: the window did not settle (full screen: $full_now)"
  for ((press = 0; press < ${presses:-0}; ++press)); do
    full_now=$((1 - full_now))
    xdotool key alt+Return
    wait_until in_state "$full_now" || fail "$what: after press $((press + 1)) the window is not as expected (full screen: $full, frame: '$left')"
  done
  sleep 0.5  # a resize after the window settled would show here
  window_state
  echo "$what: screen ${screen_width}x$screen_height; window ${width}x$height at $x,$y; frame left $left right $right top $top bottom $bottom"
  if [[ -z $left ]]; then
    fail "$what: the window manager gave the window no frame (_NET_FRAME_EXTENTS unset)"
  else
    [[ $width == 960 && $height == 720 ]] || fail "$what: the window is ${width}x$height, expected 960x720 (scale 3)"
    ((x - left >= 0 && y - top >= 0)) || fail "$what: the frame begins at $((x - left)),$((y - top)), off the screen"
    ((x + width + right <= screen_width && y + height + bottom <= screen_height)) ||
      fail "$what: the frame ends at $((x + width + right)),$((y + height + bottom)), past the screen's ${screen_width}x$screen_height"
  fi

  xdotool key space
  sleep 0.3
  xdotool key Escape 2>/dev/null  # the window may be gone before the key is let go
  if wait_until ended "$pid"; then
    wait "$pid"
    status=$?
    [[ $status -eq 0 ]] || fail "$what: Boxel ended with status $status after Escape: $(cat "$work/err")"
  else
    fail "$what: Boxel still runs 30 s after Escape"
    kill -KILL "$pid" 2>/dev/null
  fi
  ((failures == failed_before)) && echo "$what: the window and its frame fit"
done

finish "the default window and its frame fit the screen under openbox from every path (scale 3 at ${screen_width}x$screen_height)"
