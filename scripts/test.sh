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

# Each build leaves a mark when it ends, BUILD.done or BUILD.failed, and says when it ended in the
# time since the start of test.sh. -k: a failed build stops only what needs it.
marks=$(mktemp -d)
trap 'rm -rf "$marks"' EXIT
start=$(($(date +%s) - SECONDS))
# -O: each build's output is shown whole once it is done, not interleaved with the others'.
make --no-print-directory -k -O -j"$pool" -f - TOP="$top" MARKS="$marks" START="$start" <<'MAKE' &
ended = now=$$(($$(date +%s) - $(START))); \
  if [ $$s = 0 ]; then touch "$(MARKS)/$@.done"; echo "test.sh: $@ done at $$((now / 60)) min $$((now % 60)) s"; \
  else touch "$(MARKS)/$@.failed"; echo "test.sh: $@ FAILED at $$((now / 60)) min $$((now % 60)) s"; fi; exit $$s
all: desktop web sanitizer-build fuzz-build
desktop: ; +@"$(TOP)/scripts/build.sh"; s=$$?; $(ended)
web: ; +@"$(TOP)/scripts/build-web.sh"; s=$$?; $(ended)
sanitizer-build: ; +@"$(TOP)/scripts/test-sanitizers.sh" --build-only; s=$$?; $(ended)
fuzz-build: ; +@"$(TOP)/scripts/fuzz.sh" --build-only; s=$$?; $(ended)
.PHONY: all desktop web sanitizer-build fuzz-build
MAKE
builds_pid=$!

# after BUILD NAME COMMAND...: once BUILD has ended well, runs COMMAND with its output in
# $marks/NAME.log (shown once every step has ended) and says when it ended; fails when BUILD or
# COMMAND fails. The checks start as soon as their build is done, beside the builds still going,
# so the processors are not left idle while one long step ends (a step of make's would take one
# of the pool's jobs while it ran); the tests' bounds on real time are measured against each
# run's own clock or start, so they hold on a machine this busy.
after() {
  local build=$1 name=$2 s=0
  shift 2
  until [[ -e $marks/$build.done || -e $marks/$build.failed ]]; do
    kill -0 "$builds_pid" 2>/dev/null || break
    sleep 1
  done
  if [[ ! -e $marks/$build.done ]]; then
    echo "test.sh: $name not run: $build failed" >"$marks/$name.log"
    return 1
  fi
  "$@" >"$marks/$name.log" 2>&1 || s=$?
  if ((s == 0)); then
    step_done "$name"
  else
    echo "test.sh: $name FAILED at $((SECONDS / 60)) min $((SECONDS % 60)) s (its output follows the builds')"
  fi
  return "$s"
}
suite() { cd "${BOXEL_BUILD_DIR:-$top/build}" && ctest --output-on-failure -j"$BOXEL_TEST_JOBS" --timeout 600; }
checks=(suite tidy sanitizer-suite fuzz)
after desktop suite suite &
pids=($!)
# clang-tidy reads the desktop build's compile commands and generated sources. Nothing waits for
# it, so it runs at a lower priority and outside the builds' pool, with as many jobs: the
# processors go first to the builds and tests that others wait for, and clang-tidy takes what
# they leave (the tests' waits, the end of the run).
after desktop tidy env BOXEL_JOBS="$pool" nice -n 10 "$top/scripts/check-tidy.sh" &
pids+=($!)
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
after sanitizer-build sanitizer-suite "$top/scripts/test-sanitizers.sh" --test-only &
pids+=($!)
# Each fuzzer for a bounded time.
after fuzz-build fuzz "$top/scripts/fuzz.sh" &
pids+=($!)

status=0
wait "$builds_pid" || status=1
step_done "builds"
for i in "${!checks[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$marks/${checks[$i]}.log"
done
step_done "every step"
((status == 0)) || { echo "test.sh: FAILED: the steps that failed say so above" >&2; exit 1; }
