#!/usr/bin/env bash
# Inputs and outputs pushed past their limits, each with a bounded answer:
#   - a key file that never ends (/dev/zero, an endless standard input) is a usage error
#     naming it, read no further than its limit, even with little memory to spare; memory
#     running out is Boxel's own fatal error;
#   - two outputs on one file (the same name, two spellings, a hard link) are a usage error
#     naming both options; /dev/null takes any number;
#   - --help and --version into a full device fail with a message;
#   - a pause that moves a recorded run's clock by days: beyond what a WAV file can hold it
#     ends at once with the message (a tone after it or not), within it the file is complete; silence streamed into a
#     pipe stops at SIGTERM, as does a headless run slowed down by a large GIF;
#   - a recording that fills its disk ends a run that would otherwise draw for ever;
#   - a stop signal writes every output, the screenshot included, and a run killed outright
#     leaves no temporary file.
# The full disk is a 64 KB tmpfs mounted here, so the test needs root (as CI has it).
#
# Usage: bash faults_limits.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_limits.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools timeout python3 yes

out="$work/out"
mkdir -p "$out"

# AddressSanitizer reserves terabytes of address space for itself and cannot start under a
# limit on it; its own allocator then ends the process where memory runs out instead of
# throwing. A sanitized binary runs without the limit (what it reads is bounded all the same),
# and the one check that needs memory to run out is left to the plain build.
address_limit=2000000
[[ -n ${ASAN_OPTIONS:-} ]] && address_limit=unlimited

# run_limited SECONDS ARGUMENT...: runs Boxel with at most 2 GB of address space and a time
# limit; sets status and err (standard error, on one line).
run_limited() {
  local seconds=$1
  shift
  (ulimit -v "$address_limit" && exec timeout -s KILL "$seconds" "$BOXEL" "$@") >"$work/stdout" 2>"$work/stderr"
  status=$?
  err=$(tr '\n' '|' <"$work/stderr")
}

# Endless key files: usage errors that name the file.
run_limited 30 --headless --frames 1 --keys @/dev/zero </dev/null
[[ $status == 2 ]] || fail "--keys @/dev/zero: status $status, expected 2: $err"
[[ $err == "boxel: --keys '@/dev/zero': "*"MiB"*"|" ]] || fail "--keys @/dev/zero: unexpected message: $err"
status=$( (yes 0:x | (ulimit -v "$address_limit" && exec timeout -s KILL 30 "$BOXEL" --headless --frames 1 --keys @- \
  2>"$work/stderr" >/dev/null); echo "${PIPESTATUS[1]}") | tail -n 1)
err=$(tr '\n' '|' <"$work/stderr")
[[ $status == 2 && $err == "boxel: --keys '@-': "*"MiB"*"|" ]] ||
  fail "--keys @- fed for ever: status $status, expected 2 with the limit: $err"

# A key file just within the limit, with too little memory for its 8 million keys: Boxel's own
# fatal error, not an abort.
if [[ $address_limit != unlimited ]]; then
  python3 -c "import sys; sys.stdout.write('0:x\n' * (8 * 1024 * 1024 - 1))" >"$work/many.keys"
  (ulimit -v 120000 && exec timeout -s KILL 30 "$BOXEL" --headless --frames 1 --keys "@$work/many.keys") \
    </dev/null >/dev/null 2>"$work/stderr"
  status=$?
  [[ $status == 5 && $(cat "$work/stderr") == "boxel: out of memory" ]] ||
    fail "a key file in too little memory: status $status, expected 5: $(tr '\n' '|' <"$work/stderr")"
  rm -f "$work/many.keys"
fi

# Two outputs on one file.
touch "$out/linked"
ln "$out/linked" "$out/link"
# options | the message's start
same_file_cases=(
  "--gif $out/same --screenshot $out/same|boxel: --screenshot '$out/same' and --gif '$out/same' name the same file"
  "--wav $out/k --record-keys $out/./k|boxel: --wav '$out/k' and --record-keys '$out/./k' are the same file"
  "--wav $out/link --gif $out/linked|boxel: --gif '$out/linked' and --wav '$out/link' are the same file"
)
for entry in "${same_file_cases[@]}"; do
  IFS='|' read -r options expected <<<"$entry"
  # shellcheck disable=SC2086  # the options are words
  run_limited 30 --headless --keys 0:x --frames 10 $options </dev/null
  [[ $status == 2 && $err == "$expected|" ]] || fail "$options: status $status, expected 2 and '$expected': $err"
done
[[ $(find "$out" -type f | wc -l) == 2 ]] || fail "the refused runs left files: $(ls -A "$out")"
run_limited 30 --headless --keys 0:x --frames 10 --wav /dev/null --gif /dev/null </dev/null
[[ $status == 0 ]] || fail "--wav and --gif both to /dev/null: status $status: $err"

# Standard output into a full device.
for option in --help --version; do
  "$BOXEL" "$option" >/dev/full 2>"$work/stderr"
  status=$?
  err=$(tr '\n' '|' <"$work/stderr")
  [[ $status == 1 && $err == "boxel: cannot write standard output: No space left on device|" ]] ||
    fail "$option >/dev/full: status $status, expected 1 with a message: $err"
done

# A pause of 100000 s is more than a WAV file can hold (about 12 h 25 min): the run ends at
# once, before the silence is written, and leaves nothing.
mkdir "$work/long"
run_limited 60 --headless --keys 0:x,1:Enter,100000:s --frames 300 --wav "$work/long/x.wav" </dev/null
[[ $status == 1 && $err == "boxel: cannot write $work/long/x.wav: "*"|" ]] ||
  fail "a pause of 100000 s: status $status, expected 1 naming the file: $err"
[[ -z $(ls -A "$work/long") ]] || fail "a pause of 100000 s left files: $(ls -A "$work/long")"
# The same pause resumed without a tone, and no end: the run ends where the recording would
# pass the limit, though nothing is played then; the other outputs are written.
run_limited 60 --headless --keys 0:x,1:Enter,100000:x --wav "$work/long/x.wav" --screenshot "$work/long-shot.png" </dev/null
[[ $status == 1 && $err == "boxel: cannot write $work/long/x.wav: "*"4 GiB"*"|" ]] ||
  fail "a pause of 100000 s with no tone after it: status $status, expected 1 naming the file: $err"
[[ -z $(ls -A "$work/long") && -s $work/long-shot.png ]] ||
  fail "a pause of 100000 s with no tone after it: the WAV left $(ls -A "$work/long"), or no screenshot"
rm -f "$work/long-shot.png"
# Within the limit the recording is whole: its samples reach the end of the run.
run_limited 60 --headless --keys 0:x,1:Enter,20000:s --frames 300 --wav "$work/long/x.wav" </dev/null
[[ $status == 0 ]] || fail "a pause of 20000 s: status $status: $err"
# (Read in pieces: the file is almost 2 GB, mostly silence that takes no room on the disk.)
python3 - "$work/long/x.wav" <<'PY' || fail "a pause of 20000 s: the recording is not whole"
import os, struct, sys
with open(sys.argv[1], "rb") as f:
    riff, riff_size, wave, _, _, pcm, channels, rate, _, _, bits, chunk, size = struct.unpack("<4sI4s4sIHHIIHH4sI", f.read(44))
    total = os.fstat(f.fileno()).st_size
    seconds = size / 96000
    ok = (riff, wave, chunk, pcm, channels, rate, bits) == (b"RIFF", b"WAVE", b"data", 1, 1, 48000, 16)
    ok = ok and riff_size == total - 8 and size == total - 44 and 20000 < seconds < 20010
    def loud(start, end):
        f.seek(44 + 2 * int(start * 48000))
        return max(abs(s) for s in struct.unpack("<%dh" % int((end - start) * 48000), f.read(2 * int((end - start) * 48000))))
    # the pause is silent; the tone of S comes after it
    ok = ok and loud(100, 110) == 0 and loud(19990, 19999) == 0 and loud(20000, seconds) > 2000
    print("a pause of 20000 s: %.3f s recorded in %d bytes" % (seconds, total))
    sys.exit(not ok)
PY
rm -f "$work/long/x.wav"

# Silence streamed into a pipe has no size limit, but a stop signal still ends it at once, and
# the process ends by the signal.
mkfifo "$work/pipe"
cat "$work/pipe" >/dev/null &
reader=$!
"$BOXEL" --headless --keys 0:x,1:Enter,100000000:s --frames 300 --wav "$work/pipe" 2>"$work/stderr" &
pid=$!
sleep 1
expect_signal_end "$pid" TERM "silence into a pipe" "$work/stderr"
wait "$reader"

# A headless run slowed down by its outputs (a large GIF) still looks for stop signals often.
"$BOXEL" --headless --keys 0:x --gif "$work/big.gif" --gif-size 4096x3072 </dev/null >/dev/null 2>"$work/stderr" &
pid=$!
sleep 1.5
expect_signal_end "$pid" TERM "a large GIF" "$work/stderr"
rm -f "$work/big.gif"

# A recording that fills its disk ends the run at once, though the run has no end of its own.
if mount -t tmpfs -o size=64k tmpfs "$work/long" 2>/dev/null; then
  keys="0:x"
  for ((i = 1; i < 300; i++)); do keys+=",$((i / 10)).$((i % 10)):F"; done
  for option in --gif --wav; do
    run_limited 60 --headless --keys "$keys" "$option" "$work/long/full" </dev/null
    [[ $status == 1 && $err == "boxel: cannot write $work/long/full: No space left on device|" ]] ||
      fail "$option on a full disk: status $status, expected 1 at once: $err"
    [[ -z $(ls -A "$work/long") ]] || fail "$option on a full disk left files: $(ls -A "$work/long")"
  done
  umount "$work/long"
else
  fail "a small tmpfs could not be mounted (the test needs root)"
fi

# A stop signal writes every output; SIGKILL leaves no temporary file.
for signal in TERM KILL; do
  mkdir "$work/$signal"
  "$BOXEL" --headless --keys 0:x,0:S --screenshot "$work/$signal/shot.png" --gif "$work/$signal/rec.gif" \
    --wav "$work/$signal/tones.wav" --record-keys "$work/$signal/keys" </dev/null >/dev/null 2>"$work/stderr" &
  pid=$!
  sleep 1
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  number=$(kill -l "$signal")
  [[ $status == $((128 + number)) ]] || fail "SIG$signal: status $status: $(tr '\n' '|' <"$work/stderr")"
  files=$(cd "$work/$signal" && ls -A | tr '\n' ' ')
  if [[ $signal == TERM ]]; then
    [[ $files == "keys rec.gif shot.png tones.wav " ]] || fail "SIGTERM: the outputs are $files"
  else
    [[ -z $files ]] || fail "SIGKILL: left behind: $files"
  fi
done

finish "endless inputs, shared output files, full devices and long pauses end clearly and at once"
