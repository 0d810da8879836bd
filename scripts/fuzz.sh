#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# into ./build-fuzz and runs each one for a bounded time, all at once, starting from the seed
# corpus kept in fuzz/corpus/<target>/. Inputs the fuzzer finds are kept in the build
# directory only; a crash or failed check leaves its input in build-fuzz/artifacts/ and fails
# the run. Copy such an input into fuzz/corpus/<target>/ once the fault is fixed: the test
# suite replays that corpus.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET | --build-only]   (default 20 seconds; build
#        directory: ./build-fuzz or $BOXEL_FUZZ_BUILD_DIR; compile jobs as scripts/jobs.bash says)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BOXEL_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${1:-20}
source "$top/scripts/jobs.bash"
targets=(command_line key_script command_tail page_query)

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
# -O1 and line tables alone (-g1), as for the sanitizer build: the same checks and stacks, and a
# shorter build than -O2 -g's for a run of seconds.
CC=clang CXX=clang++ cmake -S "$top/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" "${build_jobs[@]}" --target "${targets[@]/%/_fuzzer}"
[[ $seconds == --build-only ]] && exit 0

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build/artifacts"
pids=()
for target in "${targets[@]}"; do
  found="$build/corpus/$target"
  mkdir -p "$found"
  dictionary=()
  [[ -f "$top/fuzz/$target.dict" ]] && dictionary=(-dict="$top/fuzz/$target.dict")
  # New inputs go to the first corpus directory, so the seeds in the repository stay as
  # they are. -timeout catches an input that makes a reader hang.
  "$build/${target}_fuzzer" "$found" "$top/fuzz/corpus/$target" "${dictionary[@]}" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $target: $runs inputs in ${seconds} s, no fault"
  else
    echo "fuzz: $target FAILED; the log follows, the input is in $build/artifacts/" >&2
    tail -n 60 "$build/$target.log" >&2
    failed=1
  fi
done
exit "$failed"
