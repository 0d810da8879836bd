"""Reads Boxel's WAV recordings (16-bit mono PCM at 48000 Hz, sizes filled in) and the raw
samples a sound device wrote, and finds the stretches of sound in them.

  read_wav(path)             the samples; ValueError unless the header is Boxel's, sizes and all
  raw_samples(path)          the samples of a headerless 16-bit little-endian file
  stretches(samples, gap)    (start, end) sample index of each stretch of sound (above 2000 in
                             size), stretches less than `gap` quiet samples apart being one
  wav_file.py tones FILE     one line "START LENGTH HERTZ" (seconds, seconds, the pitch from the
                             zero crossings) a stretch, closer than 2 ms being one, then
                             "total SECONDS"; exit 1 with a message for a file that is no
                             complete recording
"""

import struct
import sys

RATE = 48000
LOUD = 2000


def header_fields(data):
    if len(data) < 44:
        raise ValueError("%d bytes is no WAV file" % len(data))
    return struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    riff, riff_size, wave, fmt, fmt_size, pcm, channels, rate, _, align, bits, chunk, size = header_fields(data)
    found = (riff, riff_size, wave, fmt, fmt_size, pcm, channels, rate, align, bits, chunk, size)
    expected = (b"RIFF", len(data) - 8, b"WAVE", b"fmt ", 16, 1, 1, RATE, 2, 16, b"data", len(data) - 44)
    if found != expected:
        raise ValueError("bad header %r" % (found,))
    return samples_of(data[44:])


def samples_of(data):
    return struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])


def raw_samples(path):
    with open(path, "rb") as f:
        return samples_of(f.read())


def stretches(samples, gap):
    found, i, n = [], 0, len(samples)
    while i < n:
        if abs(samples[i]) <= LOUD:
            i += 1
            continue
        start, quiet = i, 0
        while i < n and quiet < gap:
            quiet = 0 if abs(samples[i]) > LOUD else quiet + 1
            i += 1
        found.append((start, i - quiet))
    return found


def crossings(samples, start, end):
    return sum(1 for k in range(start + 1, end) if (samples[k - 1] < 0) != (samples[k] < 0))


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "tones":
        sys.exit("usage: wav_file.py tones FILE")
    try:
        samples = read_wav(sys.argv[2])
    except (OSError, ValueError) as error:
        sys.exit("wav_file: %s" % error)
    for start, end in stretches(samples, gap=RATE // 500):
        seconds = (end - start) / RATE
        hertz = crossings(samples, start, end) / 2 / seconds if seconds else 0
        print("%.4f %.4f %.0f" % (start / RATE, seconds, hertz))
    print("total %.4f" % (len(samples) / RATE))


if __name__ == "__main__":
    main()
