#!/usr/bin/env bash
# Installs what the program needs and is missing, builds the program alone (no tests or
# benchmarks) and starts it with the given options, e.g. scripts/run.sh --window /p.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --program
"$top/scripts/build.sh" --program >&2
exec "${BOXEL_BUILD_DIR:-$top/build}/boxel" "$@"
