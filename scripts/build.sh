#!/usr/bin/env bash
# Configures and builds Boxel in Release into ./build (or $BOXEL_BUILD_DIR).
#
# Usage: scripts/build.sh [--program]
#   --program   only the program and its SDL module; a build directory made here is
#               configured without tests and benchmarks (a later scripts/build.sh turns
#               them on in the same directory, keeping what is built)
#   (default)   everything, tests and benchmarks included
# $BOXEL_JOBS sets the number of parallel compile jobs (default: one per processor; see
# scripts/jobs.bash).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BOXEL_BUILD_DIR:-$top/build}
source "$top/scripts/jobs.bash"

case "${1:-}" in
  --program)
    # An existing build directory keeps its settings: building one target needs no others.
    if [[ ! -f $build/CMakeCache.txt ]]; then
      cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBOXEL_TESTS=OFF -DBOXEL_BENCH=OFF >/dev/null
    fi
    cmake --build "$build" "${build_jobs[@]}" --target boxel
    ;;
  "")
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBOXEL_TESTS=ON -DBOXEL_BENCH=ON >/dev/null
    cmake --build "$build" "${build_jobs[@]}"
    ;;
  *) echo "usage: build.sh [--program]" >&2; exit 2 ;;
esac
