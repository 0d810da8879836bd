#!/usr/bin/env bash
# The default window under a window manager (openbox, on a 1280 x 1024 virtual X server): the
# largest scale whose window fits the screen together with the frame the manager puts around
# it. At scale 4 the picture alone is 1280 x 960, which fills the width: with its frame the
# window would run past the screen's edges, so it must open at scale 3, 960 x 720, and the
# frame must lie wholly on the screen. The run ends on Escape with status 0.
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

start_window --window --mute
# The frame is known once the manager has reparented the window.
extents=
framed() {
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  [[ -n $extents ]]
}
wait_until framed
sleep 0.5  # a resize after the first map would show here
IFS=, read -r left right top bottom <<<"$extents"
eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }
  /^  Width:/ { print "width=" $2 } /^  Height:/ { print "height=" $2 }')"
echo "screen ${screen_width}x$screen_height; window ${width}x$height at $x,$y; frame left $left right $right top $top bottom $bottom"
if [[ -z $extents ]]; then
  fail "the window manager gave the window no frame (_NET_FRAME_EXTENTS unset)"
else
  [[ $width == 960 && $height == 720 ]] || fail "the window is ${width}x$height, expected 960x720 (scale 3)"
  ((x - left >= 0 && y - top >= 0)) || fail "the frame begins at $((x - left)),$((y - top)), off the screen"
  ((x + width + right <= screen_width && y + height + bottom <= screen_height)) ||
    fail "the frame ends at $((x + width + right)),$((y + height + bottom)), past the screen's ${screen_width}x$screen_height"
fi

xdotool key --window "$window" space
sleep 0.3
xdotool key --window "$window" Escape 2>/dev/null  # the window may be gone before the key is let go
expect_status_0 "$pid" Escape

finish "the default window and its frame fit the screen under openbox (scale 3 at ${screen_width}x$screen_height)"
