#!/usr/bin/env bash
# The browser page's figures: size of the site, time until the title is on the canvas, and the
# CPU share of a real-time page while it draws (bench/web_bench.py). Builds the site first
# (scripts/build-web.sh) and installs Chromium and selenium when missing. A benchmark, not a
# test: it prints figures and checks nothing.
#
# Usage: bench/web.sh [SECONDS [ROUNDS [OTHER_SITE]]]
#   SECONDS: the CPU measuring span (default 30); ROUNDS: how often each CPU figure is taken
#   (default 1); OTHER_SITE: another build's site directory (build-web/site of an older
#   checkout), measured drawing in each round beside this build's
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" chromium chromium-driver python3-selenium
"$top/scripts/build-web.sh" >/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 "$top/bench/web_bench.py" "${BOXEL_WEB_BUILD_DIR:-$top/build-web}/site" "${1:-30}" "${2:-1}" ${3:+"$3"}
