#!/usr/bin/env bash
# Installs what is missing, builds Boxel and runs every test. Needs no display and no sound
# card: window tests start their own Xvfb, sound tests use SDL's dummy or disk driver.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "${BOXEL_BUILD_DIR:-$top/build}"
ctest --output-on-failure -j"$(nproc)" --timeout 600
