#!/usr/bin/env python3
"""A second, independent implementation of a headless Boxel run, for cross-checking.

It computes, from the program's written rules alone, the 320 x 200 attribute screen and the
256 palette registers that a headless run leaves behind, and compares them with the PNG
screenshot written by the real binary, pixel for pixel and register for register.

Covered: the title screen's wait and cleared screen, seeding from the time of day, the
24-bit random source, the palette ramps, new background / steps / boxes, stepping and the
four mirrored outlines with clipping, the frame loop's two chances and its poll counting,
the virtual clock (each poll costs P clocks after looking at the queue), Ticks and the timer
event with timed clears at every check point, --frames, and the key commands Space, Enter,
S, F, H, T, Esc and keys that only end a poll loop.

Not covered (the model refuses with exit status 3 rather than guess): tone commands close
enough together that a playTone would have to busy-wait for the previous tone, and poll
loops of 2^24 polls or more.

Usage:
  reference_model.py [--time-of-day HH:MM:SS.CC] [--keys SCRIPT] [--frames N] [--frame-rate N]
                     [--compare FILE.png] [--summary]
With --compare: exit 0 when FILE.png holds exactly the model's screen and palette, else 1
with a description of the first differences.
"""

import argparse
import os
import struct
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers"))
from png_image import read_indexed_png  # noqa: E402

CLOCKS_PER_SECOND = 1193180
CLOCKS_PER_TICK = 65536
CLOCKS_PER_TONE_STEP = 2048
WIDTH, HEIGHT = 320, 200


class NotModelled(Exception):
    """The run goes somewhere this model deliberately does not follow."""


class RunEnds(Exception):
    """--frames reached, or a key wait with no key left to come."""


class EscapeTaken(Exception):
    """The frame loop found Escape in pendingKey."""


class ResumeAtRearm(Exception):
    """A timed clear carried out: control goes back to the rearm point."""


# ---------------------------------------------------------------- numbers


def round_half_even(x):
    """Nearest integer, an exact half to the even neighbour (x is an exact double here)."""
    return int(round(x))  # Python's round() on a float is exact and ties to even


def floor_to_int(x):
    i = int(x)
    return i - 1 if i > x else i


def rem(a, b):
    """Remainder of truncating division: takes the sign of the dividend."""
    r = abs(a) % b
    return -r if a < 0 else r


def int16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


def nearest_single(value):
    """The IEEE single nearest to the exact rational `value` (ties to an even significand)."""
    approx = struct.unpack("<f", struct.pack("<f", float(value)))[0]
    bits = struct.unpack("<I", struct.pack("<f", approx))[0]
    candidates = [b for b in (bits - 1, bits, bits + 1) if 0 <= b < 0x7F800000]
    best = None
    for b in candidates:
        f = struct.unpack("<f", struct.pack("<I", b))[0]
        distance = abs(Fraction(f) - value)
        key = (distance, b & 1)
        if best is None or key < best[0]:
            best = (key, f)
    return best[1]


# ---------------------------------------------------------------- random source


class Random:
    def __init__(self):
        self.state = 0x50000

    def seed(self, seed_double):
        raw = struct.pack("<d", seed_double)
        w4 = raw[4] | (raw[5] << 8)
        w6 = raw[6] | (raw[7] << 8)
        self.state = (self.state & 0xFF) | ((w4 ^ w6) << 8)

    def next(self):
        self.state = (self.state * 16598013 + 12820163) % 16777216
        return self.state / 16777216.0  # exact in both single and double


# ---------------------------------------------------------------- palette ramps

# Per ramp: number of entries and the offsets added to the ramp step for red, green, blue
# (None: that level stays 0).
RAMPS = [
    (20, None, None, 13),
    (20, None, 13, 13),
    (20, None, 13, None),
    (20, 13, 13, None),
    (20, 13, None, None),
    (20, 13, 2, 13),
    (20, 4, 12, 9),
    (20, 2, 4, 9),
    (20, 9, 2, 3),
    (20, 1, 2, 12),
    (21, 13, 13, 13),
]


def palette_table():
    table = [(0, 0, 0)] * 257
    index = 1
    for count, red, green, blue in RAMPS:
        step = 0
        for _ in range(count):
            step += 2
            level = lambda offset: 0 if offset is None else step + offset
            table[index] = (level(red), level(green), level(blue))
            index += 1
    return table


# ---------------------------------------------------------------- key script

NAMED_KEYS = {
    "esc": ("c", 27), "enter": ("c", 13), "space": ("c", 32), "tab": ("c", 9),
    "backspace": ("c", 8), "comma": ("c", 44), "colon": ("c", 58),
    "up": ("x", 72), "down": ("x", 80), "left": ("x", 75), "right": ("x", 77),
    "home": ("x", 71), "end": ("x", 79), "pgup": ("x", 73), "pgdn": ("x", 81),
    "ins": ("x", 82), "del": ("x", 83), "break": ("b", 0),
}
for _n in range(1, 11):
    NAMED_KEYS["f%d" % _n] = ("x", 58 + _n)


def parse_keys(script):
    keys = []
    if not script:
        return keys
    for entry in script.split(","):
        time_text, _, name = entry.partition(":")
        moment = floor_to_int(Fraction(time_text) * CLOCKS_PER_SECOND)
        if len(name) == 1:
            key = ("c", ord(name))
        else:
            key = NAMED_KEYS[name.lower()]
        keys.append((int(moment), key))
    return keys


# ---------------------------------------------------------------- the run


class Run:
    def __init__(self, time_of_day, keys, frames, fps):
        self.pixels = bytearray(WIDTH * HEIGHT)
        self.registers = [(0, 0, 0)] * 256  # only what the run sets is ever read back
        self.random = Random()
        self.keys = keys
        self.next_key = 0  # the script's keys before this one are in the queue or taken
        self.taken = 0     # the queue holds script keys taken .. next_key - 1
        self.frames = frames
        self.poll_cost = max(1, round_half_even(CLOCKS_PER_SECOND / (128 * fps)))
        self.clock = 0
        self.passes = 0
        self.timed_clears = 0
        self.time_of_day = time_of_day
        # program variables
        self.delay = 0.0
        self.timed_clear = 0
        self.clear_interval = 0
        self.pending = None  # None, ("c", code) or ("x", scan)
        self.x1 = self.y1 = self.x2 = self.y2 = 0
        self.dx1 = self.dy1 = self.dx2 = self.dy2 = 0
        self.colour = 0
        # timer event
        self.ev_state = "off"   # off / on / held
        self.ev_ticks = 0       # interval in Ticks, 0 = never armed
        self.ev_due_tick = 0    # the Tick on which the current period ends
        self.ev_pending = False
        self.ev_delivering = True
        # tones: only used to refuse runs where a playTone would have to wait
        self.tone_batch_clock = -1
        self.tone_batch_count = 0

    # -- key queue and script

    def feed(self):
        while self.next_key < len(self.keys) and self.keys[self.next_key][0] <= self.clock:
            self.next_key += 1

    def take_key(self):
        """The oldest key in the queue (break keys discarded), or None."""
        self.feed()
        while self.taken < self.next_key:
            key = self.keys[self.taken][1]
            self.taken += 1
            if key[0] != "b":
                return key
        return None

    def poll_key(self):
        key = self.take_key()
        self.clock += self.poll_cost
        return key

    def wait_key(self):
        while True:
            key = self.take_key()
            if key is None:
                if self.next_key >= len(self.keys):
                    raise RunEnds()
                self.clock = max(self.clock, self.keys[self.next_key][0])
                continue
            if key[0] == "c":
                return key

    # -- timer event (Ticks counted from the clock whenever the event is looked at)

    def ev_count(self):
        if self.ev_state == "off" or self.ev_ticks == 0:
            return
        tick = self.clock // CLOCKS_PER_TICK
        if tick >= self.ev_due_tick:
            self.ev_pending = True
            periods = (tick - self.ev_due_tick) // self.ev_ticks + 1
            self.ev_due_tick += periods * self.ev_ticks

    def ev_fresh_period(self):
        self.ev_due_tick = self.clock // CLOCKS_PER_TICK + self.ev_ticks

    def ev_arm(self, seconds):
        self.ev_count()
        self.ev_ticks = 18 * seconds + (seconds + 2) // 5
        if self.ev_state != "off":
            self.ev_fresh_period()

    def ev_on(self):
        self.ev_count()
        if self.ev_state == "off":
            self.ev_fresh_period()
        self.ev_state = "on"

    def ev_off(self):
        self.ev_count()
        self.ev_state = "off"
        self.ev_pending = False

    def check_events(self):
        if not self.ev_delivering:
            return
        self.ev_count()
        if self.ev_pending and self.ev_state == "on" and self.ev_ticks:
            self.ev_pending = False
            self.ev_state = "held"
            try:
                self.on_timed_clear()
            finally:
                if self.ev_state == "held":
                    self.ev_state = "on"

    # -- console

    def clear_screen(self):
        self.pixels[:] = bytes(WIDTH * HEIGHT)

    def hline(self, xa, xb, y, attribute):
        if not 0 <= y < HEIGHT:
            return
        lo, hi = max(min(xa, xb), 0), min(max(xa, xb), WIDTH - 1)
        if lo <= hi:
            start = y * WIDTH
            self.pixels[start + lo:start + hi + 1] = bytes([attribute]) * (hi - lo + 1)

    def vline(self, x, ya, yb, attribute):
        if not 0 <= x < WIDTH:
            return
        lo, hi = max(min(ya, yb), 0), min(max(ya, yb), HEIGHT - 1)
        if lo <= hi:
            self.pixels[lo * WIDTH + x:hi * WIDTH + x + 1:WIDTH] = bytes([attribute]) * (hi - lo + 1)

    def draw_box(self, xa, ya, xb, yb, colour):
        attribute = 15 if colour == -1 else colour & 0xFF
        self.hline(xa, xb, yb, attribute)
        self.hline(xa, xb, ya, attribute)
        self.vline(xb, ya, yb, attribute)
        self.vline(xa, ya, yb, attribute)

    # -- box pattern

    def new_background(self):
        self.check_events()
        blue = round_half_even(self.random.next() * 61 + 1)
        red = round_half_even(self.random.next() * 61 + 1)
        green = round_half_even(self.random.next() * 61 + 1)
        self.registers[0] = (red, green, blue)
        self.clear_screen()

    def new_steps(self):
        self.check_events()
        step = lambda: round_half_even(floor_to_int(self.random.next() * 3 - 1))
        self.dx1 = step()
        self.dx2 = step()
        self.dy1 = step()
        self.dy2 = step()
        self.colour = round_half_even(self.random.next() * 221)

    def new_boxes(self):
        self.check_events()
        self.x1 = round_half_even(self.random.next() * 100 + 1)
        self.x2 = round_half_even(self.random.next() * 100 + 1)
        self.y1 = round_half_even(self.random.next() * self.x1)
        self.y2 = round_half_even(self.random.next() * self.x2)
        self.y1, self.y2 = -self.y1, -self.y2
        self.draw_mirrored_boxes()

    def step_boxes(self):
        self.x1 = rem(self.x1 + self.dx1, 150)
        self.y1 = rem(self.y1 + self.dy1, 99)
        self.x2 = rem(self.x2 + self.dx2, 150)
        self.y2 = rem(self.y2 + self.dy2, 99)
        self.y1, self.y2 = -self.y1, -self.y2

    def draw_mirrored_boxes(self):
        self.check_events()
        self.colour = int16(self.colour + 1)
        X1, Y1, X2, Y2 = self.x1, self.y1, self.x2, self.y2
        for sx, sy in ((1, 1), (-1, 1), (-1, -1), (1, -1)):
            self.draw_box(155 + sx * X1, 103 + sy * Y1, 155 + sx * X2, 103 + sy * Y2, self.colour)
        self.y1, self.y2 = -Y1, -Y2

    # -- timed clearing

    def choose_clear_interval(self):
        self.clear_interval = round_half_even(self.random.next() * 90 + 30)

    def on_timed_clear(self):
        self.timed_clears += 1
        self.check_events()
        self.new_background()
        self.new_boxes()
        self.choose_clear_interval()
        raise ResumeAtRearm()

    def rearm_point(self):
        self.check_events()
        self.ev_arm(self.clear_interval)
        self.ev_on()

    # -- tones: none of them changes the screen; only a busy wait would move the clock

    def play_tone(self):
        if self.clock == self.tone_batch_clock and self.tone_batch_count == 1:
            self.tone_batch_count = 2  # the first is still waiting to start: no wait
            return
        busy_until = self.tone_batch_clock + CLOCKS_PER_TONE_STEP * (2 + 33 * self.tone_batch_count)
        if self.tone_batch_clock >= 0 and self.clock < busy_until:
            raise NotModelled("a tone at clock %d would wait for the previous one" % self.clock)
        self.tone_batch_clock = self.clock
        self.tone_batch_count = 1

    # -- key commands

    def run_key_command(self, key):
        if key[0] != "c":
            return
        c = chr(key[1])
        if c == " ":
            self.new_background()
        elif key[1] == 13:
            self.ev_off()
            self.play_tone()
            self.wait_key()
            self.play_tone()
            if self.timed_clear == 1:
                self.ev_on()
        elif c in "Ss":
            self.play_tone()
            self.delay *= 2
        elif c in "Ff":
            self.play_tone()
            self.delay = max(self.delay / 2, 1.0)
        elif c in "Hh":
            self.play_tone()
            self.play_tone()
            self.timed_clear = 0
            self.ev_off()
        elif c in "Tt":
            self.play_tone()
            self.play_tone()
            self.timed_clear = 1
            self.ev_on()

    # -- the flow

    def frame_pass(self):
        if self.frames is not None and self.passes >= self.frames:
            raise RunEnds()
        self.passes += 1
        if floor_to_int(self.random.next() * 11) == 5:
            self.new_steps()
        if floor_to_int(self.random.next() * 1000) < 15:
            self.new_boxes()
        if self.pending == ("c", 27):
            raise EscapeTaken()
        if self.pending is not None:
            self.run_key_command(self.pending)
        self.poll_loop()
        self.step_boxes()
        self.draw_mirrored_boxes()

    def poll_loop(self):
        limit = int(self.delay)
        if limit >= 1 << 24:
            raise NotModelled("poll loops of 2^24 polls")
        # Without a key in the queue or due during the loop, all `limit` polls find nothing.
        self.feed()
        if self.taken == self.next_key:
            if self.next_key >= len(self.keys) or \
                    self.keys[self.next_key][0] > self.clock + (limit - 1) * self.poll_cost:
                self.clock += limit * self.poll_cost
                self.pending = None
                return
        for _ in range(limit):
            self.pending = self.poll_key()
            if self.pending is not None:
                return

    def run(self):
        hours, minutes, seconds, hundredths = self.time_of_day
        n = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths
        # title screen: palette loaded, a key awaited, the screen cleared
        table = palette_table()
        for k in range(256):
            self.registers[k] = table[k + 1]
        try:
            self.wait_key()
        except RunEnds:
            raise NotModelled("a run that ends on the title screen")
        self.clear_screen()
        self.delay = 128.0
        self.random.seed(float(nearest_single(Fraction(n, 100))))
        self.new_background()
        self.new_steps()
        self.new_boxes()
        self.choose_clear_interval()
        self.timed_clear = 1
        try:
            while True:
                try:
                    self.rearm_point()
                    try:
                        while True:
                            self.frame_pass()
                    except EscapeTaken:
                        self.check_events()  # the exit point
                        return "escape"
                except ResumeAtRearm:
                    continue
        except RunEnds:
            return "ended"


# ---------------------------------------------------------------- PNG reading


def read_png(path):
    """Width, height, palette (list of RGB byte triples) and pixel bytes of an 8-bit indexed PNG."""
    with open(path, "rb") as f:
        return read_indexed_png(f.read())


def level_byte(level):
    return (level * 255 + 31) // 63


def compare(run, path):
    width, height, plte, pixels = read_png(path)
    problems = []
    if (width, height) != (WIDTH, HEIGHT):
        return ["size %dx%d, expected 320x200" % (width, height)]
    expected_plte = [tuple(level_byte(v) for v in rgb) for rgb in run.registers]
    if plte != expected_plte:
        bad = [k for k in range(256) if k >= len(plte) or plte[k] != expected_plte[k]]
        problems.append("palette differs in %d registers, first %d: file %s, model %s" % (
            len(bad), bad[0], plte[bad[0]] if bad[0] < len(plte) else None, expected_plte[bad[0]]))
    if pixels != bytes(run.pixels):
        bad = [i for i in range(WIDTH * HEIGHT) if pixels[i] != run.pixels[i]]
        first = bad[0]
        problems.append("%d pixels differ, first at (%d, %d): file %d, model %d" % (
            len(bad), first % WIDTH, first // WIDTH, pixels[first], run.pixels[first]))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--time-of-day", default="12:00:00.00")
    parser.add_argument("--keys", default="0:x")
    parser.add_argument("--frames", type=int, default=None)
    parser.add_argument("--frame-rate", type=int, default=70)
    parser.add_argument("--compare")
    parser.add_argument("--summary", action="store_true")
    args = parser.parse_args()
    hms, _, hundredths = args.time_of_day.partition(".")
    h, m, s = (int(part) for part in hms.split(":"))
    run = Run((h, m, s, int(hundredths)), parse_keys(args.keys), args.frames, args.frame_rate)
    try:
        end = run.run()
    except NotModelled as reason:
        print("reference model: not modelled: %s" % reason, file=sys.stderr)
        return 3
    if args.summary:
        print("end=%s passes=%d clock=%d timed_clears=%d background=%s colour=%d delay=%g" % (
            end, run.passes, run.clock, run.timed_clears, run.registers[0], run.colour, run.delay))
    if args.compare:
        problems = compare(run, args.compare)
        for problem in problems:
            print("reference model: %s: %s" % (args.compare, problem))
        return 1 if problems else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
