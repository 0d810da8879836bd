#!/usr/bin/env bash
# Installs what is missing, builds Boxel and runs every test, then the sanitizer build of the
# suite and the fuzzers. Needs no display and no sound card: window tests start their own
# Xvfb, sound tests use SDL's dummy or disk driver.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
"$top/scripts/build-web.sh"  # the page the browser test loads
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
(cd "${BOXEL_BUILD_DIR:-$top/build}" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then each
# fuzzer for a bounded time.
"$top/scripts/test-sanitizers.sh"
"$top/scripts/fuzz.sh"
