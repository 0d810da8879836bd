#!/usr/bin/env bash
# A flood of keys: 10,000 key presses typed into the window within about a second (through the
# X server's test extension, as from a keyboard), while Boxel draws. It must not crash, its
# memory must not grow with the keys (the key queue is a fixed record), and Escape afterwards
# still ends the run with status 0.
#
# Usage: bash faults_key_flood.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_key_flood.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools python3 xdotool
start_xvfb

# Keys that are no command (a letter, a digit, an arrow) and Space, which only clears the
# screen: every one of them ends a poll loop early or redraws, none plays a tone or pauses.
floods=("x 4000" "1 2000" "Up 2000" "space 2000")
# The most resident memory may grow by while the keys arrive, in KiB.
rss_slack=8192

# X and SDL allocate and free a little for every key event they read. AddressSanitizer holds
# freed memory back in a quarantine, which shows as resident memory, so in a sanitized build
# resident memory measures the sanitizer, not Boxel: there the flood is checked for memory
# errors only, and the plain build checks the memory.
measure_memory=1
[[ -n ${ASAN_OPTIONS:-} ]] && measure_memory=0

start_window --window --scale 2 --keys 0:x
xdotool windowfocus --sync "$window" 2>/dev/null || fail "the window could not take the focus"
# Resident memory settles once the first pictures are drawn and shown: it reads the same a
# quarter of a second apart. (Memory that never settles is measured at the deadline.)
settled() {
  local now
  now=$(rss_of "$pid")
  [[ -n $now && $now == "${last_rss:-}" ]] && return 0
  last_rss=$now
  sleep 0.25
  return 1
}
wait_until settled || echo "resident memory still changing before the flood"
before=$(rss_of "$pid")

# The four kinds of key at once, 10,000 presses in all, each stream spread over a second.
senders=()
for flood in "${floods[@]}"; do
  read -r key count <<<"$flood"
  press_keys "$key" "$count" 1 >"$work/press-$key.log" 2>&1 &
  senders+=($!)
done
for sender in "${senders[@]}"; do wait "$sender" || fail "typing failed: $(cat "$work"/press-*.log)"; done
cat "$work"/press-*.log
# The keys are typed; the window reads them in its own time: wait for its memory to settle.
last_rss=
wait_until settled || echo "resident memory still changing after the flood"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the flood: $(cat "$work/err")"
after=$(rss_of "$pid")
if ((measure_memory)); then
  echo "resident memory: ${before:-?} KiB before, ${after:-?} KiB after the flood"
  if [[ -n $before && -n $after ]]; then
    ((after - before <= rss_slack)) || fail "resident memory grew by $((after - before)) KiB during the flood"
  fi
else
  echo "resident memory not measured: a sanitized build's allocator holds freed memory back"
fi

press_keys Escape 1 0 >/dev/null || fail "Escape could not be typed"
expect_status_0 "$pid" Escape

finish "10,000 keys in a second: no crash, memory bounded, Escape ends the run"
