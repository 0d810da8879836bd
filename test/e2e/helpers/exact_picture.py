#!/usr/bin/env python3
"""Checks every device pixel of a screen capture (a binary PPM, as grim writes with -t ppm)
against a headless screenshot (an 8-bit indexed PNG of 320 x 200) shown as a W x H picture
with sharp pixels: a device pixel that lies wholly inside one screen pixel must have exactly
that pixel's palette colour; one that straddles the edge between screen pixels may only mix
the colours of those pixels (each channel between theirs). A compositor that resampled the
picture (a buffer made at another scale and shrunk or enlarged to fit) blends neighbours at
device pixels inside screen pixels, which this finds; it reports how many pixels break the
rules, and where the first lies.

  exact_picture.py CAPTURE.ppm SCREEN.png W H            find the picture anywhere
  exact_picture.py CAPTURE.ppm SCREEN.png W H X Y        the picture at (X, Y)

Prints "exact at X Y" and exits 0, or says what differs and exits 1.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from reference_model import read_png  # noqa: E402
from screen_in_capture import find, samples_of  # noqa: E402

SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200


def read_ppm(data):
    """(width, height, rows of RGB bytes) of a binary PPM with 255 levels."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("exact_picture: not a binary PPM of 255 levels")
    width, height = int(fields[1]), int(fields[2])
    at += 1
    return width, height, [data[at + 3 * width * y:at + 3 * width * (y + 1)] for y in range(height)]


def spans(length, screen_length):
    """For each device pixel along an axis of `length`: the screen pixels it touches (one, or
    the two on either side of an edge it straddles)."""
    result = []
    for d in range(length):
        first = d * screen_length // length
        last = ((d + 1) * screen_length - 1) // length
        result.append((first, last))
    return result


def breaks(rows, png, x0, y0, width, height):
    """(count, first) of the device pixels that break the rules, the picture at (x0, y0)."""
    _, _, palette, pixels = png
    colours = [bytes(palette[i]) for i in pixels]
    across, down = spans(width, SCREEN_WIDTH), spans(height, SCREEN_HEIGHT)
    count, first = 0, None
    for y in range(height):
        row = rows[y0 + y]
        top, bottom = down[y]
        for x in range(width):
            left, right = across[x]
            got = row[3 * (x0 + x):3 * (x0 + x) + 3]
            if top == bottom and left == right:
                fine = got == colours[top * SCREEN_WIDTH + left]
            else:
                touched = [colours[sy * SCREEN_WIDTH + sx] for sy in (top, bottom) for sx in (left, right)]
                fine = all(min(c[k] for c in touched) <= got[k] <= max(c[k] for c in touched) for k in range(3))
            if not fine:
                count += 1
                if first is None:
                    first = (x0 + x, y0 + y, got.hex())
    return count, first


def main():
    if len(sys.argv) not in (5, 7):
        sys.exit(__doc__)
    cap_width, cap_height, rows = read_ppm(open(sys.argv[1], "rb").read())
    png = read_png(sys.argv[2])
    if png[:2] != (SCREEN_WIDTH, SCREEN_HEIGHT):
        sys.exit("exact_picture: %s is %dx%d" % (sys.argv[2], png[0], png[1]))
    width, height = int(sys.argv[3]), int(sys.argv[4])
    if len(sys.argv) == 7:
        places = [(int(sys.argv[5]), int(sys.argv[6]))]
    else:
        places = find(rows, cap_width, cap_height, samples_of(sys.argv[2], width, height), width, height)
        if not places:
            print("no %dx%d picture of the screen anywhere in the %dx%d capture" % (width, height, cap_width, cap_height))
            sys.exit(1)
    if any(x < 0 or y < 0 or x + width > cap_width or y + height > cap_height for x, y in places):
        print("a %dx%d picture at %s does not fit the %dx%d capture" % (width, height, places, cap_width, cap_height))
        sys.exit(1)
    best = min((breaks(rows, png, x, y, width, height), x, y) for x, y in places)
    (count, first), x, y = best
    if count == 0:
        print("exact at %d %d" % (x, y))
        sys.exit(0)
    print("%d of %d device pixels are not the screen's colours as a sharp %dx%d picture at %d %d "
          "(the first at %d %d: %s)" % (count, width * height, width, height, x, y, *first))
    sys.exit(1)


if __name__ == "__main__":
    main()
