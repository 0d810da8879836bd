#!/usr/bin/env bash
# A screenshot or recording that cannot be written: a missing directory, a path below a
# regular file (which fails even for root), a read-only directory (as a normal user) and a
# full device. Each run ends with a non-zero status and one clear line on standard error
# naming the file, and leaves no file behind, neither a truncated one nor a temporary one;
# a device stays the device it was. A screenshot that cannot be written fails at start; one
# that can is written when a stop signal ends the run.
#
# Usage: bash faults_output.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_output.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup

out="$work/out"
mkdir -p "$out"
printf 'plain' >"$out/plain"
targets=("$out/missing/dir/file" "$out/plain/file")
if [[ $(id -u) != 0 ]]; then
  mkdir "$out/read-only" && chmod 555 "$out/read-only"
  targets+=("$out/read-only/file")
fi
# The full device: a copy of /dev/full's node in the scratch directory when we may make one
# (root), so that a fault in the program could never replace the machine's own; a normal user
# cannot replace /dev/full, so it is used directly.
full=
if mknod "$out/full" c 1 7 2>/dev/null; then
  full="$out/full"
elif [[ $(id -u) != 0 && -w /dev/full ]]; then
  full=/dev/full
fi
[[ -n $full ]] && targets+=("$full") || echo "note: no full device to test with"

listing() { (cd "$out" && find . | LC_ALL=C sort); }
before=$(listing)

run_case() {
  local option=$1 target=$2 name="$1 $2"
  # Two tones (S, F) and a few frames: enough to have something to write.
  "$BOXEL" --headless --time-of-day 12:00:00.00 --keys 0:x,0:S,0:F --frames 300 \
    "$option" "$target" >"$work/stdout" 2>"$work/stderr" </dev/null
  local status=$?
  local lines
  lines=$(wc -l <"$work/stderr")
  ((status != 0 && status < 128)) || fail "$name: exit status $status, expected a failure status"
  [[ $lines == 1 ]] || fail "$name: $lines lines on standard error, expected 1: $(tr '\n' '|' <"$work/stderr")"
  grep -qF "boxel: cannot write $target: " "$work/stderr" ||
    fail "$name: the error does not name the file: $(head -n 1 "$work/stderr")"
  [[ $(listing) == "$before" ]] || fail "$name: files were left behind: $(diff <(echo "$before") <(listing) | tr '\n' ' ')"
  echo "$option $target: status $status: $(head -n 1 "$work/stderr")"
}

for target in "${targets[@]}"; do
  for option in --screenshot --wav; do
    run_case "$option" "$target"
  done
done
if [[ -n $full ]]; then
  [[ -c $full ]] || fail "$full is no longer a character device"
fi

# A screenshot that cannot be written is refused at start, before any display is asked for:
# with no display to be had, the run still ends on the file (status 1), not on the display.
DISPLAY=:999 WAYLAND_DISPLAY= timeout 20 "$BOXEL" --window --screenshot "$out/missing/dir/shot.png" \
  </dev/null >"$work/stdout" 2>"$work/stderr"
status=$?
[[ $status == 1 ]] || fail "window screenshot: exit status $status, expected 1: $(head -n 1 "$work/stderr")"
[[ $(cat "$work/stderr") == "boxel: cannot write $out/missing/dir/shot.png: No such file or directory" ]] ||
  fail "window screenshot: unexpected message: $(tr '\n' '|' <"$work/stderr")"
[[ $(cat "$out/plain") == plain ]] || fail "the regular file in the way was changed"

# The screenshot's file is opened at start; a stop signal writes it, as every other output,
# with the screen as the signal found it.
mkdir "$work/stopped"
"$BOXEL" --headless --keys 0:x --screenshot "$work/stopped/shot.png" </dev/null >"$work/stdout" 2>"$work/stderr" &
stopped_pid=$!
sleep 0.5
kill -TERM "$stopped_pid"
wait "$stopped_pid"
status=$?
[[ $status == 143 ]] || fail "screenshot and SIGTERM: exit status $status, expected 143"
[[ $(ls -A "$work/stopped") == shot.png ]] || fail "screenshot and SIGTERM: the directory holds: $(ls -A "$work/stopped")"

# A pipe whose reader has gone (SIGPIPE) and a file grown past the file-size limit (SIGXFSZ)
# are outputs that cannot be written like any other: status 1, one line naming the file, the
# other outputs written, nothing else left in their directory. The run draws for ever, so the
# recording goes on until its write fails.
# case | limit of the file size (KiB, or none) | the failing output | the others
write_signal_cases=(
  "SIGPIPE|none|--gif /dev/stdout|--wav w.wav --screenshot s.png --record-keys k.keys"
  "SIGXFSZ|1000|--gif g.gif|--screenshot s.png --record-keys k.keys"
)
for entry in "${write_signal_cases[@]}"; do
  IFS='|' read -r name limit failing others <<<"$entry"
  dir="$work/$name"
  mkdir "$dir"
  # shellcheck disable=SC2086  # the options are words
  (cd "$dir" && [[ $limit == none ]] || ulimit -f "$limit"
    cd "$dir" && exec timeout -s KILL 60 "$BOXEL" --headless --keys 0:x,0:S $failing $others 2>"$work/stderr") |
    head -c 100 >/dev/null
  status=${PIPESTATUS[0]}
  failed_file=${failing#* }
  [[ $status == 1 ]] || fail "$name: exit status $status, expected 1"
  [[ $(cat "$work/stderr") == "boxel: cannot write $failed_file: "* && $(wc -l <"$work/stderr") == 1 ]] ||
    fail "$name: expected one line naming $failed_file: $(tr '\n' '|' <"$work/stderr")"
  expected=$(for word in $others; do [[ $word == --* ]] || echo "$word"; done | LC_ALL=C sort | tr '\n' ' ')
  [[ $(cd "$dir" && ls -A | LC_ALL=C sort | tr '\n' ' ') == "$expected" ]] ||
    fail "$name: the directory holds $(ls -A "$dir" | tr '\n' ' '), expected $expected"
  for file in $others; do [[ $file == --* || -s $dir/$file ]] || fail "$name: $file is empty"; done
  echo "$name: status $status: $(head -n 1 "$work/stderr")"
done

finish "unwritable screenshots and recordings fail by name and leave nothing behind"
