#!/usr/bin/env bash
# Installs what is missing, checks the source's format, builds Boxel, its page, its sanitizer
# build and its fuzzers side by side, checks the source with clang-tidy, then runs every test,
# then the suite again under the sanitizers (less the package, browser and unit-covered tests)
# with the fuzzers beside it.
# Needs no display and no sound card: window tests start their own Xvfb, sound tests use SDL's
# dummy or disk driver.
#
# The builds share one pool of compile jobs, one per processor or $BOXEL_JOBS, through make's
# jobserver: each build's make takes its jobs from the pool, so a build that waits (on its
# configure step, a link, or the download of the page's zlib and libpng sources) leaves its
# share to the others, and together they never run more compilers than the pool holds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/check-format.sh"

pool=${BOXEL_JOBS:-$(nproc)}
unset BOXEL_JOBS  # each build takes its jobs from the pool
# -O: each build's output is shown whole once it is done, not interleaved with the others'.
make --no-print-directory -O -j"$pool" -f - TOP="$top" <<'MAKE'
all: desktop web sanitizers fuzzers tidy
desktop: ; +@"$(TOP)/scripts/build.sh"
web: ; +@"$(TOP)/scripts/build-web.sh"
sanitizers: ; +@"$(TOP)/scripts/test-sanitizers.sh" --build-only
fuzzers: ; +@"$(TOP)/scripts/fuzz.sh" --build-only
# clang-tidy reads the desktop build's compile commands and generated sources.
tidy: desktop ; +@"$(TOP)/scripts/check-tidy.sh"
.PHONY: all desktop web sanitizers fuzzers tidy
MAKE

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Twice as many tests as compile jobs at a time: the end-to-end tests spend most of their time
# waiting on a window, a compositor or a clock, and those that bound something in real time
# run alone (test/CMakeLists.txt).
export BOXEL_TEST_JOBS=${BOXEL_TEST_JOBS:-$((2 * pool))}
(cd "${BOXEL_BUILD_DIR:-$top/build}" && ctest --output-on-failure -j"$BOXEL_TEST_JOBS" --timeout 600)
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and beside it each
# fuzzer for a bounded time.
"$top/scripts/fuzz.sh" >"${BOXEL_FUZZ_BUILD_DIR:-$top/build-fuzz}/fuzz-run.log" 2>&1 &
fuzz_pid=$!
status=0
"$top/scripts/test-sanitizers.sh" --test-only || status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
cat "${BOXEL_FUZZ_BUILD_DIR:-$top/build-fuzz}/fuzz-run.log"
((status == 0 && fuzz_status == 0)) || exit 1
