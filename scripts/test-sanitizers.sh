#!/usr/bin/env bash
# Builds Boxel and its whole test suite with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in a build directory of its own, then runs every test there.
# The end-to-end tests run the sanitized binary too, so the window, sound, signal and
# fault paths are checked as well as the units.
#
# Fails on any sanitizer report, even one from a process whose exit status a test expects
# to be non-zero or does not look at: every report is written to a log file, and the run
# fails when any log file is left.
#
# The tests labelled package and browser are left out: the Debian package and its installation
# are built with their own flags, and the page with emscripten, so a sanitizer build changes
# nothing they check. So are those labelled unit-covered: end-to-end runs that go through no
# code the unit tests leave unrun (test/CMakeLists.txt names them).
#
# The build is optimised at -O1, as the sanitizers' authors advise: the checks are the same, the
# stacks clearer, and it compiles faster than -O2. Its debugging information is the line tables
# alone (-g1): a report's stack names each function, file and line as with -g (the sanitizers
# keep the names of stack variables themselves), and the build's compile time drops by about a
# third under the sanitizers' instrumentation. The test sources are compiled at -O0: what
# they check is the same, each of their own memory accesses is checked, and the sanitizers'
# instrumentation of their many small functions compiles about four times faster so.
#
# Usage: scripts/test-sanitizers.sh [--build-only | --test-only]
#   (build directory: ./build-asan or $BOXEL_ASAN_BUILD_DIR; $BOXEL_JOBS compile jobs, default
#   one per processor; none given under a make jobserver, whose pool the build then shares)
set -euo pipefail
step=${1:-}
case $step in
  "" | --build-only | --test-only) ;;
  *) echo "usage: test-sanitizers.sh [--build-only | --test-only]" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BOXEL_ASAN_BUILD_DIR:-$top/build-asan}
logs="$build/sanitizer-logs"

source "$top/scripts/jobs.bash"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [[ $step != --test-only ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOXEL_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DBOXEL_TEST_OPTIMIZATION=-O0 \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  # Reports of the build's test discovery stay for the test step to find.
  rm -rf "$logs"
fi
mkdir -p "$logs"
# exitcode 86 keeps a report apart from the program's own statuses; the log files catch it
# wherever it happens. The leak suppressions name only system libraries (see the file).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Test discovery runs the test binaries at build time, under the same options.
if [[ $step != --test-only ]]; then
  cmake --build "$build" "${build_jobs[@]}"
  [[ $step == --build-only ]] && exit 0
fi

status=0
test_jobs=${BOXEL_TEST_JOBS:-$(nproc)}
(cd "$build" && ctest --output-on-failure -j"$test_jobs" --timeout 900 --label-exclude '^(package|browser|unit-covered)$') ||
  status=$?

shopt -s nullglob
reports=("$logs"/*)
if ((${#reports[@]} > 0)); then
  echo "test-sanitizers: ${#reports[@]} sanitizer report(s):" >&2
  for report in "${reports[@]}"; do
    echo "=== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
if ((status != 0)); then
  echo "test-sanitizers: FAILED" >&2
  exit "$status"
fi
echo "test-sanitizers: no sanitizer reports, all tests passed"
