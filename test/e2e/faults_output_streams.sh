#!/usr/bin/env bash
# Where outputs go, and what never holds a run up:
#   - file names up to 255 bytes are written (the temporary file never makes a name too long);
#     a longer one is refused before the run;
#   - descriptors named as files (/dev/stdout, /dev/fd/N, /proc/self/fd/N) are written through,
#     as they were opened: an append stays an append, and the file behind is never replaced;
#   - a link is followed only where the kernel lets open(2) follow it (protected_symlinks,
#     protected_regular: set here for the test, as Debian sets them);
#   - a stop signal ends the run by the signal while an output blocks (a full pipe, a FIFO
#     nobody opened, a long GIF pause into a slow reader), the other outputs written;
#   - a GIF that fills its disk gives its room back, so that the other outputs are written.
# Times are printed for the record; the checks allow generously for a loaded machine.
# The links and the full disk need root (as CI has it).
#
# Usage: bash faults_output_streams.sh path/to/boxel
set -u
BOXEL=${1:?usage: faults_output_streams.sh path/to/boxel}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
faults_setup
need_tools timeout python3 mkfifo chown stat

[[ $(id -u) == 0 ]] || fail "this test needs root (links of another user, a small file system)"
run=(--headless --time-of-day 12:00:00.00)

# blocked PID: the process sleeps, twice a tenth of a second apart: a headless run that draws
# never sleeps, so it waits on an output.
asleep() { [[ $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) == S ]]; }
blocked() { asleep "$1" && sleep 0.1 && asleep "$1"; }

# stop_blocked NAME PID: sends SIGTERM to a run once it blocks and checks that it ends by it,
# with nothing on standard error ($work/err).
stop_blocked() {
  local name=$1 pid=$2 sent
  wait_until blocked "$pid" || fail "$name: the run never waited on its output"
  sent=$EPOCHREALTIME
  expect_signal_end "$pid" TERM "$name" && echo "$name: ended by SIGTERM $(seconds_since "$sent") s after it was sent"
  [[ ! -s $work/err ]] || fail "$name: wrote to standard error: $(tr '\n' '|' <"$work/err")"
}

# --- Long names ---------------------------------------------------------------------------
names="$work/names"
mkdir "$names"
longest=$(printf 'n%.0s' {1..251})
"$BOXEL" "${run[@]}" --keys 0:x,0:S --frames 30 --screenshot "$names/$longest.png" --gif "$names/$longest.gif" \
  --wav "$names/$longest.wav" --record-keys "$names/$longest.key" </dev/null >/dev/null 2>"$work/err"
status=$?
[[ $status == 0 ]] || fail "255-byte names: status $status: $(tr '\n' '|' <"$work/err")"
[[ $(cd "$names" && ls -A | tr '\n' ' ') == "$longest.gif $longest.key $longest.png $longest.wav " ]] ||
  fail "255-byte names: the directory holds $(ls -A "$names" | tr '\n' ' ')"
rm -f "$names"/*
"$BOXEL" "${run[@]}" --keys 0:x --frames 30 --gif "$names/${longest}n.gif" </dev/null >/dev/null 2>"$work/err"
status=$?
[[ $status == 2 && $(cat "$work/err") == "boxel: --gif '$names/"*": the file name is 256 bytes long, longer than the 255 its directory takes" ]] ||
  fail "a 256-byte name: status $status, expected 2 with the reason: $(tr '\n' '|' <"$work/err")"
[[ -z $(ls -A "$names") ]] || fail "a 256-byte name: left $(ls -A "$names")"

# --- Descriptors --------------------------------------------------------------------------
# option | its descriptor's name | the redirection that opens that descriptor on the log
descriptor_cases=(
  "--record-keys|/dev/stdout|1"
  "--record-keys|/dev/fd/3|3"
  "--wav|/proc/self/fd/4|4"
  "--gif|/dev/stderr|2"
)
for entry in "${descriptor_cases[@]}"; do
  IFS='|' read -r option name fd <<<"$entry"
  log="$work/log"
  printf 'an earlier line\n' >"$log"
  inode=$(stat -c %i "$log")
  # The log is opened for appending on descriptor $fd, with standard error there too.
  eval "\"\$BOXEL\" \"\${run[@]}\" --keys 0:x,0:S --frames 30 --screenshot \"\$work/shot.png\" $option $name \
    $fd>>\"\$log\" 2>>\"\$log\" </dev/null"
  status=$?
  [[ $status == 0 ]] || fail "$option $name: status $status: $(tail -c 200 "$log" | tr -d '\0' | tr '\n' '|')"
  [[ $(stat -c %i "$log") == "$inode" ]] || fail "$option $name: the log was replaced"
  [[ $(head -n 1 "$log") == "an earlier line" ]] || fail "$option $name: the earlier line is gone"
  case $option in
    --record-keys) expected=$'0:x\n0:S' ;;
    --wav) expected=RIFF ;;
    --gif) expected=GIF89a ;;
  esac
  [[ $(tail -c +17 "$log" | head -c ${#expected}) == "$expected" ]] ||
    fail "$option $name: the output does not follow the earlier line: $(tail -c +17 "$log" | head -c 40 | tr -d '\0' | tr '\n' '|')"
  echo "$option $name, appended to a log: status $status, $(stat -c %s "$log") bytes"
done

# Standard output on a file it does not append to: the WAV's sizes are filled in at the end,
# where the recording started.
printf 'RIFF' >"$work/plain.wav"
"$BOXEL" "${run[@]}" --keys 0:x,0:S --frames 30 --wav /dev/stdout </dev/null 1<>"$work/plain.wav" 2>"$work/err"
status=$?
tones=$(wav_tones "$work/plain.wav" 2>&1)
[[ $status == 0 && $tones == *total* ]] ||
  fail "--wav /dev/stdout written over a file: status $status, not a complete WAV file: $tones"
echo "--wav /dev/stdout written over a file: status $status, $(grep total <<<"$tones")"

# --- Links --------------------------------------------------------------------------------
# A world-writable sticky directory, as /tmp is; the kernel's link protections on for the test.
settings=()
for protection in protected_symlinks protected_regular; do
  settings+=("$protection=$(cat /proc/sys/fs/$protection)")
  echo 1 >"/proc/sys/fs/$protection" || fail "cannot turn on fs.$protection"
done
shared="$work/shared"
mkdir -m 1777 "$shared"
printf 'mine\n' >"$work/mine"
ln -s "$work/mine" "$shared/theirs-link" && chown -h nobody "$shared/theirs-link"
ln -s "$work/mine" "$shared/my-link"
printf 'theirs\n' >"$shared/theirs" && chown nobody "$shared/theirs"
# the path | allowed | the file it leads to | what that file holds afterwards
link_cases=(
  "$shared/theirs-link|no|$work/mine|mine"
  "$shared/theirs|no|$shared/theirs|theirs"
  "$shared/my-link|yes|$work/mine|0:x"
)
for entry in "${link_cases[@]}"; do
  IFS='|' read -r path allowed file content <<<"$entry"
  "$BOXEL" "${run[@]}" --keys 0:x --frames 5 --record-keys "$path" </dev/null >/dev/null 2>"$work/err"
  status=$?
  if [[ $allowed == yes ]]; then
    [[ $status == 0 ]] || fail "$path: status $status: $(tr '\n' '|' <"$work/err")"
    [[ -L $path ]] || fail "$path: the link was replaced"
  else
    [[ $status == 1 && $(cat "$work/err") == "boxel: cannot write $path: Permission denied" ]] ||
      fail "$path: status $status, expected 1 with the kernel's refusal: $(tr '\n' '|' <"$work/err")"
  fi
  [[ $(head -n 1 "$file") == "$content" ]] || fail "$path: $file holds $(head -c 40 "$file"), expected $content"
  echo "$path: status $status"
done
for setting in "${settings[@]}"; do echo "${setting#*=}" >"/proc/sys/fs/${setting%%=*}"; done
[[ -z $(find "$shared" "$work" -maxdepth 1 -name '.boxel-*') ]] || fail "temporary files were left"

# --- Outputs that block -------------------------------------------------------------------
# A pipe that nobody reads: the recording of the tones fills it with the 100 s of silence
# before the tone of s.
mkdir "$work/blocked"
mkfifo "$work/full-pipe"
sleep 120 <"$work/full-pipe" &
started_pids+=($!)
"$BOXEL" "${run[@]}" --keys 0:x,1:Enter,100:s --wav /dev/stdout --screenshot "$work/blocked/shot.png" \
  >"$work/full-pipe" 2>"$work/err" </dev/null &
stop_blocked "a full pipe" $!
[[ -s $work/blocked/shot.png ]] || fail "a full pipe: the screenshot was not written"

# A FIFO that nobody opens: the open waits, as long as no stop signal comes.
rm -f "$work/blocked"/*
mkfifo "$work/blocked/unread"
"$BOXEL" "${run[@]}" --keys 0:x,0:S --wav "$work/blocked/unread" --record-keys "$work/blocked/keys" \
  >/dev/null 2>"$work/err" </dev/null &
stop_blocked "a FIFO nobody opens" $!
[[ -f $work/blocked/keys ]] || fail "a FIFO nobody opens: the keys were not written"

# A pause of 2^32 s is 6.5 million GIF frames of 655.35 s: into a reader that takes a kilobyte
# a hundredth of a second, it is still being written when the signal comes.
mkfifo "$work/slow"
python3 -c '
import pathlib, sys, time
with open(sys.argv[1], "rb") as f:
    read = 0
    while chunk := f.read(1024):
        read += len(chunk)
        if read >= 1 << 20:
            pathlib.Path(sys.argv[2]).touch()
        time.sleep(0.01)' "$work/slow" "$work/slow-read" &
reader=$!
pause_keys=0:x,1:Enter,4294967295:x,4294967295.9:Esc
"$BOXEL" "${run[@]}" --keys "$pause_keys" --gif "$work/slow" --screenshot "$work/blocked/pause.png" \
  >/dev/null 2>"$work/err" </dev/null &
pid=$!
# The pause is being written once a megabyte has been read.
wait_until -t 60 test -e "$work/slow-read" || fail "a long GIF pause: the reader got less than a megabyte in a minute"
stop_blocked "a long GIF pause into a slow reader" "$pid"
[[ -s $work/blocked/pause.png ]] || fail "a long GIF pause: the screenshot was not written"
wait_until ended "$reader" || { fail "a long GIF pause: the reader never saw the end"; kill "$reader"; }

# The same pause into a file: written in a moment. On a 64 MB file system it fills the disk;
# the GIF gives its room back and the screenshot is written there.
started=$EPOCHREALTIME
"$BOXEL" "${run[@]}" --keys "$pause_keys" --gif "$work/blocked/pause.gif" </dev/null >/dev/null 2>"$work/err"
status=$?
echo "a GIF of a 2^32 s pause: status $status, $(stat -c %s "$work/blocked/pause.gif") bytes in $(seconds_since "$started") s"
[[ $status == 0 ]] || fail "a GIF of a 2^32 s pause: status $status: $(tr '\n' '|' <"$work/err")"
rm -f "$work/blocked"/*
if mount -t tmpfs -o size=64m tmpfs "$work/blocked" 2>/dev/null; then
  "$BOXEL" "${run[@]}" --keys "$pause_keys" --gif "$work/blocked/pause.gif" --screenshot "$work/blocked/shot.png" \
    </dev/null >/dev/null 2>"$work/err"
  status=$?
  [[ $status == 1 && $(cat "$work/err") == "boxel: cannot write $work/blocked/pause.gif: No space left on device" ]] ||
    fail "a GIF that fills its disk: status $status, expected 1 naming it: $(tr '\n' '|' <"$work/err")"
  [[ $(ls -A "$work/blocked") == shot.png && -s $work/blocked/shot.png ]] ||
    fail "a GIF that fills its disk: the disk holds $(ls -A "$work/blocked" | tr '\n' ' '), expected shot.png"
  echo "a GIF that fills a 64 MB disk: status $status, $(cat "$work/err")"
  umount "$work/blocked"
else
  fail "a 64 MB tmpfs could not be mounted"
fi

finish "long names, descriptors, links and blocked outputs are written as the kernel allows, and never hold a stop up"
