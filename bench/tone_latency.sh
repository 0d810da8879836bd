#!/usr/bin/env bash
# Tone latency: from a key reaching Boxel to the first sample of its tone handed to the sound
# device. Boxel draws in a window on a private Xvfb with SDL's disk driver writing the device's
# samples to a file; this script types S and F alternately through the X server's test
# extension at random moments (0.25 to 0.45 s apart). The disk driver's thread hands over one
# buffer per round and then sleeps; strace timestamps those sleeps, so buffer k of the file was
# handed over at the k-th sleep of that thread (the file itself is written through stdio in
# 4096-byte blocks, so the moments it grows at say nothing). Each press (once the X server has
# taken it) is timed to the buffer holding its tone's first sample. A benchmark, not a test:
# it prints min / median / max.
#
# Usage: bench/tone_latency.sh [path/to/boxel] [presses]
set -eu
BOXEL=${1:-build/boxel}
PRESSES=${2:-60}
for tool in Xvfb python3 strace; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }; done

work=$(mktemp -d)
xvfb=
boxel=
cleanup() {
  [[ -n $boxel ]] && kill "$boxel" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The X server starts as the end-to-end tests start it.
# shellcheck source=../test/e2e/display_servers.bash
source "$(dirname "$0")/../test/e2e/display_servers.bash"
server_dir=$work
xvfb_start 1280x1024 || { echo "tone_latency: $server_error" >&2; exit 1; }
xvfb=$xvfb_pid
export DISPLAY=$xvfb_display

helpers=$(cd "$(dirname "$0")/../test/e2e/helpers" && pwd)
python3 - "$work" "$PRESSES" "$BOXEL" "$helpers" <<'PY'
import collections, os, random, re, statistics, subprocess, sys, time

work, presses, boxel = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, sys.argv[4])
from xtest_keys import XTestKeyboard
device = os.path.join(work, "device.raw")
trace = os.path.join(work, "trace.txt")
# No session bus: where none runs (a fresh machine, a bare X server), the D-Bus library would
# start one for the desktop's session that outlives Boxel, and strace, which follows every
# process Boxel starts, would wait for it for ever.
env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=device,
           DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(work, "no-bus"))
proc = subprocess.Popen(["strace", "-f", "--seccomp-bpf", "-ttt", "-e", "trace=nanosleep,clock_nanosleep", "-o", trace,
                         boxel, "--window", "--scale", "2", "--keys", "0:x"], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

keyboard = XTestKeyboard()
codes = [keyboard.keycode(k) for k in ("s", "f")]

time.sleep(3.0)  # the window is up and drawing
pressed = []
for i in range(presses):
    time.sleep(random.uniform(0.25, 0.45))
    keyboard.down(codes[i % 2])
    keyboard.sync()
    pressed.append(time.time())
    keyboard.up(codes[i % 2])
    keyboard.sync()
time.sleep(0.3)
subprocess.run(["pkill", "-TERM", "-P", str(proc.pid)])  # the traced program, not strace
try:
    proc.wait(timeout=10)
except subprocess.TimeoutExpired:
    # Something Boxel started still runs under strace: strace lets go of it and ends.
    proc.terminate()
    proc.wait()

# The audio thread: the one that sleeps most often.
sleeps = collections.defaultdict(list)
for line in open(trace):
    m = re.match(r"(\d+)\s+(\d+\.\d+) (clock_)?nanosleep\(", line)  # strace pads short pids
    if m:
        sleeps[int(m.group(1))].append(float(m.group(2)))
handed = max(sleeps.values(), key=len)
data = open(device, "rb").read()
samples = memoryview(data[: len(data) // 2 * 2]).cast("h")
buffer = 96
onsets, quiet = [], 1000
for i, s in enumerate(samples):
    if s != 0:
        if quiet >= 1000:
            onsets.append(i // buffer)
        quiet = 0
    else:
        quiet += 1
print("%d buffers in the file, %d sleeps of the audio thread" % (len(samples) // buffer, len(handed)))
times = [handed[k] for k in onsets if k < len(handed)]
latencies = []
for p in pressed:
    later = [t for t in times if t >= p]
    if later and later[0] - p < 0.2:
        latencies.append((later[0] - p) * 1000)
if not latencies:
    sys.exit("no tone was heard")
latencies.sort()
print("%d of %d presses sounded; latency ms: min %.1f, median %.1f, 90th %.1f, max %.1f"
      % (len(latencies), presses, latencies[0], statistics.median(latencies),
         latencies[int(0.9 * (len(latencies) - 1))], latencies[-1]))
PY
