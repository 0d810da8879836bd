#!/usr/bin/env python3
"""How long a stop signal takes to end a run whose output blocks, and how long a GIF of a
2^32 s pause takes to write.

Each case starts a headless run, waits until it sleeps on its output (a headless run that draws
never sleeps), sends SIGTERM and times the end from the signal to the process's exit, as
waitpid() sees it. Cases: the tones' recording into a pipe nobody reads, a WAV named by a FIFO
nobody opens, a GIF's long pause into a reader of a kilobyte per hundredth of a second.

Usage: python3 bench/output_stops.py path/to/boxel [ROUNDS]
"""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

BOXEL = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
RUN = [BOXEL, "--headless", "--time-of-day", "12:00:00.00"]
PAUSE = "0:x,1:Enter,4294967295:x,4294967295.9:Esc"


def asleep(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] == "S"


def stop_when_blocked(process):
    """Sends SIGTERM once the process has slept for 0.1 s; seconds from the signal to its end."""
    while not (asleep(process.pid) and (time.sleep(0.1) or asleep(process.pid))):
        time.sleep(0.01)
    sent = time.monotonic()
    process.send_signal(signal.SIGTERM)
    status = process.wait()
    ended = time.monotonic()
    assert status == -signal.SIGTERM, "status %r" % status
    return ended - sent


def full_pipe(scratch):
    read_end, write_end = os.pipe()
    process = subprocess.Popen(RUN + ["--keys", "0:x,1:Enter,100:s", "--wav", "/dev/stdout",
                                      "--screenshot", os.path.join(scratch, "shot.png")],
                               stdout=write_end, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    os.close(write_end)
    seconds = stop_when_blocked(process)
    os.close(read_end)
    return seconds


def unread_fifo(scratch):
    fifo = os.path.join(scratch, "unread")
    os.mkfifo(fifo)
    process = subprocess.Popen(RUN + ["--keys", "0:x,0:S", "--wav", fifo], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    seconds = stop_when_blocked(process)
    os.unlink(fifo)
    return seconds


def slow_reader(scratch):
    fifo = os.path.join(scratch, "slow")
    os.mkfifo(fifo)
    started = threading.Event()

    def read():
        with open(fifo, "rb") as f:
            total = 0
            while chunk := f.read(1024):
                total += len(chunk)
                if total >= 1 << 20:
                    started.set()
                time.sleep(0.01)
        started.set()

    reader = threading.Thread(target=read)
    reader.start()
    process = subprocess.Popen(RUN + ["--keys", PAUSE, "--gif", fifo], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    started.wait()
    seconds = stop_when_blocked(process)
    reader.join()
    os.unlink(fifo)
    return seconds


def long_pause_gif(scratch):
    started = time.monotonic()
    subprocess.run(RUN + ["--keys", PAUSE, "--gif", os.path.join(scratch, "pause.gif")], check=True)
    seconds = time.monotonic() - started
    os.unlink(os.path.join(scratch, "pause.gif"))
    return seconds


def main():
    print("load average: %s" % open("/proc/loadavg").read().split()[:3])
    for name, case in [("SIGTERM, recording into a full pipe", full_pipe),
                       ("SIGTERM, WAV into a FIFO nobody opens", unread_fifo),
                       ("SIGTERM, GIF pause into a slow reader", slow_reader),
                       ("GIF of a 2^32 s pause into a file (whole run)", long_pause_gif)]:
        times = []
        for _ in range(ROUNDS):
            with tempfile.TemporaryDirectory() as scratch:
                times.append(case(scratch))
        times.sort()
        print("%-48s median %.1f ms, worst %.1f ms (%d rounds)" %
              (name, 1000 * times[len(times) // 2], 1000 * times[-1], ROUNDS))


main()
