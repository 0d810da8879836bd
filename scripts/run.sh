#!/usr/bin/env bash
# Installs what is missing, builds Boxel and starts it with the given options.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec "${BOXEL_BUILD_DIR:-$top/build}/boxel" "$@"
