#!/usr/bin/env bash
# Installs what is missing, checks the source's format, then builds Boxel, its page, its
# sanitizer build and its fuzzers side by side, and runs each check as soon as its build is done:
# every test, clang-tidy, the suite again under the sanitizers (less the package, browser and
# unit-covered tests) and the fuzzers.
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
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Twice as many tests as compile jobs at a time in each suite: the end-to-end tests spend most
# of their time waiting on a window, a compositor or a clock.
export BOXEL_TEST_JOBS=${BOXEL_TEST_JOBS:-$((2 * pool))}
# Every step starts as soon as what it needs is there: the suite once the program and its tests
# are built, beside the builds still going; clang-tidy then too; the sanitizer suite once the
# sanitizer build is done; the fuzzers once built. So the processors are not left idle while
# one long step ends. The tests' time bounds are measured against each run's own clock or start,
# so they hold on a machine this busy. -k: a failed step stops only the steps that need it; the
# others go on, and the run fails at the end.
# -O: each step's output is shown whole once it is done, not interleaved with the others'.
# Each step says when it ended, in the time since the start of test.sh, or that it failed.
# The test steps leave make's jobserver (MAKEFLAGS) out: a test that builds something takes
# its own jobs, as it would run by itself.
status=0
make --no-print-directory -k -O -j"$pool" -f - TOP="$top" START="$(($(date +%s) - SECONDS))" <<'MAKE' || status=$?
ended = now=$$(($$(date +%s) - $(START))); \
  if [ $$s = 0 ]; then echo "test.sh: $@ done at $$((now / 60)) min $$((now % 60)) s"; \
  else echo "test.sh: $@ FAILED (status $$s) at $$((now / 60)) min $$((now % 60)) s" >&2; fi; exit $$s
alone = env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL
all: suite sanitizer-suite fuzz tidy web
desktop: ; +@"$(TOP)/scripts/build.sh"; s=$$?; $(ended)
web: ; +@"$(TOP)/scripts/build-web.sh"; s=$$?; $(ended)
sanitizer-build: ; +@"$(TOP)/scripts/test-sanitizers.sh" --build-only; s=$$?; $(ended)
fuzz-build: ; +@"$(TOP)/scripts/fuzz.sh" --build-only; s=$$?; $(ended)
# clang-tidy reads the desktop build's compile commands and generated sources.
tidy: desktop ; +@"$(TOP)/scripts/check-tidy.sh"; s=$$?; $(ended)
suite: desktop ; @cd "$${BOXEL_BUILD_DIR:-$(TOP)/build}" && $(alone) ctest --output-on-failure -j"$$BOXEL_TEST_JOBS" --timeout 600; s=$$?; $(ended)
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitizer-suite: sanitizer-build ; @$(alone) "$(TOP)/scripts/test-sanitizers.sh" --test-only; s=$$?; $(ended)
# Each fuzzer for a bounded time.
fuzz: fuzz-build ; @$(alone) "$(TOP)/scripts/fuzz.sh"; s=$$?; $(ended)
.PHONY: all desktop web sanitizer-build fuzz-build tidy suite sanitizer-suite fuzz
MAKE
step_done "every step"
((status == 0)) || { echo "test.sh: FAILED: the steps that failed say so above" >&2; exit 1; }
