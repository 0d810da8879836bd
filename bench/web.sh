#!/usr/bin/env bash
# The browser page's figures: size of the site, time until the title is on the canvas, and the
# CPU share of a real-time page while it draws (bench/web_bench.py). Builds the site first
# (scripts/build-web.sh) and installs Chromium and selenium when missing. A benchmark, not a
# test: it prints figures and checks nothing.
#
# Usage: bench/web.sh [SECONDS]   (CPU measuring span, default 30)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
missing=()
for package in chromium chromium-driver python3-selenium; do
  [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi
"$top/scripts/build-web.sh" >/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 "$top/bench/web_bench.py" "${BOXEL_WEB_BUILD_DIR:-$top/build-web}/site" "${1:-30}"
