#!/usr/bin/env bash
# Regenerates the README's pictures with Boxel's own headless runs (exactly reproducible).
# Usage: scripts/make-pictures.sh [path/to/boxel]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
boxel=${1:-$top/build/boxel}
out=$top/docs
size=960x720   # three times the 320 x 240 of a 4:3 display
mkdir -p "$out"

# The title screen while it waits for its key (no key: the run ends at that wait).
"$boxel" --headless --screenshot "$out/title.png" --screenshot-size "$size"
# The palette test pattern with the prompt, after the first key.
"$boxel" --headless --keys 0:x --screenshot "$out/palette.png" --screenshot-size "$size" /p
# The drawing after a minute: 4206 frames of 17024 clocks at the default 70 frames a second.
"$boxel" --headless --time-of-day 12:00:00.00 --keys 0:x --frames 4206 \
  --screenshot "$out/drawing.png" --screenshot-size "$size"
echo "pictures written to $out"
