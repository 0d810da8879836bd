#!/usr/bin/env bash
# Installs what is missing, checks the source's format, builds Boxel, its page, its sanitizer
# build and its fuzzers side by side, checks the source with clang-tidy, then runs every test,
# the suite again under the sanitizers (less the package and browser tests) and the fuzzers.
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
(cd "${BOXEL_BUILD_DIR:-$top/build}" && ctest --output-on-failure -j"$pool" --timeout 600)
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzzer for
# a bounded time.
"$top/scripts/test-sanitizers.sh" --test-only
"$top/scripts/fuzz.sh"
