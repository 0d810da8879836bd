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
# Each step's end is shown with the time since the start, so that a slow step stands out.
step_done() { echo "test.sh: $1 done at $((SECONDS / 60)) min $((SECONDS % 60)) s"; }
"$top/scripts/install-deps.sh"
step_done "package installation"
"$top/scripts/check-format.sh"

pool=${BOXEL_JOBS:-$(nproc)}
unset BOXEL_JOBS  # each build takes its jobs from the pool
# -O: each build's output is shown whole once it is done, not interleaved with the others'.
# Each build says when it ended, in the time since the start of test.sh.
make --no-print-directory -O -j"$pool" -f - TOP="$top" START="$(($(date +%s) - SECONDS))" <<'MAKE'
ended = @now=$$(($$(date +%s) - $(START))); echo "test.sh: $@ done at $$((now / 60)) min $$((now % 60)) s"
all: desktop web sanitizers fuzzers tidy
desktop: ; +@"$(TOP)/scripts/build.sh"
	$(ended)
web: ; +@"$(TOP)/scripts/build-web.sh"
	$(ended)
sanitizers: ; +@"$(TOP)/scripts/test-sanitizers.sh" --build-only
	$(ended)
fuzzers: ; +@"$(TOP)/scripts/fuzz.sh" --build-only
	$(ended)
# clang-tidy reads the desktop build's compile commands and generated sources.
tidy: desktop ; +@"$(TOP)/scripts/check-tidy.sh"
	$(ended)
.PHONY: all desktop web sanitizers fuzzers tidy
MAKE
step_done "builds and clang-tidy"

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Twice as many tests as compile jobs at a time: the end-to-end tests spend most of their time
# waiting on a window, a compositor or a clock, and those that bound something in real time
# run alone (test/CMakeLists.txt).
export BOXEL_TEST_JOBS=${BOXEL_TEST_JOBS:-$((2 * pool))}
# A failed test does not stop the run: the sanitizer suite and the fuzzers still run, and the
# run fails at the end.
suite_status=0
(cd "${BOXEL_BUILD_DIR:-$top/build}" && ctest --output-on-failure -j"$BOXEL_TEST_JOBS" --timeout 600) ||
  suite_status=$?
step_done "test suite"
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and beside it each
# fuzzer for a bounded time.
"$top/scripts/fuzz.sh" >"${BOXEL_FUZZ_BUILD_DIR:-$top/build-fuzz}/fuzz-run.log" 2>&1 &
fuzz_pid=$!
status=0
"$top/scripts/test-sanitizers.sh" --test-only || status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
cat "${BOXEL_FUZZ_BUILD_DIR:-$top/build-fuzz}/fuzz-run.log"
step_done "sanitizer suite and fuzzers"
((suite_status == 0)) || echo "test.sh: the test suite FAILED (above)" >&2
((status == 0)) || echo "test.sh: the sanitizer suite FAILED (above)" >&2
((fuzz_status == 0)) || echo "test.sh: a fuzzer FAILED (above)" >&2
((suite_status == 0 && status == 0 && fuzz_status == 0)) || exit 1
