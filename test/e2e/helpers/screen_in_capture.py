#!/usr/bin/env python3
"""Checks that a capture of a display (xwd output, or a binary PPM as grim writes) shows a headless screenshot (an 8-bit
indexed PNG of 320 x 200) as a W x H picture: the capture's pixel under the centre of every
screen pixel must have that screen pixel's colour. A compositor that enlarged a smaller
buffer would blend neighbours at every such centre next to an edge, so the check also tells
a picture drawn at the display's own resolution from one enlarged afterwards.

  screen_in_capture.py CAPTURE SCREEN.png W H            find the picture anywhere
  screen_in_capture.py CAPTURE SCREEN.png W H X Y        the picture at (X, Y)

Prints "found at X Y" and exits 0, or says what differs and exits 1.
"""
import os
import sys
from operator import itemgetter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xwd_image import read_xwd  # noqa: E402
from reference_model import read_png  # noqa: E402

SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200


def samples_of(png_path, width, height):
    """(dx, dy, rgb bytes) for every screen pixel: its centre in a width x height picture."""
    png_width, png_height, palette, pixels = read_png(png_path)
    if (png_width, png_height) != (SCREEN_WIDTH, SCREEN_HEIGHT):
        sys.exit("screen_in_capture: %s is %dx%d" % (png_path, png_width, png_height))
    samples = []
    for sy in range(SCREEN_HEIGHT):
        dy = (2 * sy + 1) * height // (2 * SCREEN_HEIGHT)
        for sx in range(SCREEN_WIDTH):
            dx = (2 * sx + 1) * width // (2 * SCREEN_WIDTH)
            samples.append((dx, dy, bytes(palette[pixels[sy * SCREEN_WIDTH + sx]])))
    return samples


def read_capture(data):
    """Width, height and rows of RGB bytes of an xwd dump or a binary PPM (P6, 8 bits)."""
    if not data.startswith(b"P6"):
        return read_xwd(data)
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    width, height, most = fields
    if most != 255:
        sys.exit("screen_in_capture: only 8-bit PPM captures are read")
    at += 1
    stride = 3 * width
    return width, height, [data[at + y * stride:at + (y + 1) * stride] for y in range(height)]


def colour_at(rows, x, y):
    return rows[y][3 * x:3 * x + 3]


def by_row(samples):
    """The samples grouped by the capture row they lie on, each group with one getter that picks
    all its colour bytes out of that row at once (relative to the picture's left edge) and the
    bytes it must find: comparing a row takes one call instead of a call per sample."""
    rows = {}
    for dx, dy, rgb in samples:
        rows.setdefault(dy, []).append((dx, rgb))
    groups = []
    for dy, row in sorted(rows.items()):
        places = [3 * dx + k for dx, _ in row for k in range(3)]
        expected = tuple(byte for _, rgb in row for byte in rgb)
        groups.append((dy, itemgetter(*places), expected, row))
    return groups


def differing_rows(rows, groups, x, y, limit=None):
    """The groups of samples (as by_row gives them) of which the picture at (x, y) differs in
    some colour; the search stops once there are more than limit."""
    found = []
    for group in groups:
        dy, pick, expected, _ = group
        try:
            if pick(rows[y + dy][3 * x:]) == expected:
                continue
        except IndexError:  # the picture reaches past the capture's edge
            pass
        found.append(group)
        if limit is not None and len(found) > limit:
            break
    return found


def mismatches(rows, groups, x, y, limit=None):
    """The number of samples whose colour the picture at (x, y) does not have; counting stops
    once it passes limit."""
    count = 0
    for dy, _, _, row in differing_rows(rows, groups, x, y):
        count += sum(1 for dx, rgb in row if colour_at(rows, x + dx, y + dy) != rgb)
        if limit is not None and count > limit:
            break
    return count


def find(rows, cap_width, cap_height, samples, width, height):
    """Every place of the picture's top left corner where the first samples of distinct colours
    all match; usually one."""
    distinct, count = [], {}
    for sample in samples:
        if sample[2] not in count:
            count[sample[2]] = 0
            distinct.append(sample)
        count[sample[2]] += 1
    # The search starts from the screen's rarest colour, which has the fewest places to try.
    distinct.sort(key=lambda sample: count[sample[2]])
    dx0, dy0, rgb0 = distinct[0]
    candidates = []
    for y in range(cap_height - height + 1):
        row = rows[y + dy0]
        at = row.find(rgb0)
        while at >= 0:
            if at % 3 == 0:
                x = at // 3 - dx0
                if 0 <= x <= cap_width - width:
                    candidates.append((x, y))
            at = row.find(rgb0, at + 1)
    for dx, dy, rgb in distinct[1:16]:
        candidates = [(x, y) for x, y in candidates if colour_at(rows, x + dx, y + dy) == rgb]
    return candidates


def main():
    if len(sys.argv) not in (5, 7):
        sys.exit(__doc__)
    capture, png_path = sys.argv[1], sys.argv[2]
    width, height = int(sys.argv[3]), int(sys.argv[4])
    cap_width, cap_height, rows = read_capture(open(capture, "rb").read())
    samples = samples_of(png_path, width, height)
    if len(sys.argv) == 7:
        places = [(int(sys.argv[5]), int(sys.argv[6]))]
    else:
        places = find(rows, cap_width, cap_height, samples, width, height)
        if not places:
            print("no %dx%d picture of the screen anywhere in the %dx%d capture" % (width, height, cap_width, cap_height))
            sys.exit(1)
    groups = by_row(samples)
    # A screen with few colours matches at many places in its first samples: each is looked at
    # only until a row differs, and only when none matches are the differences counted.
    for x, y in places:
        if not differing_rows(rows, groups, x, y, limit=0):
            print("found at %d %d" % (x, y))
            sys.exit(0)
    # The places with the fewest differing rows are counted first, and a count stops once it
    # passes the best so far: it is then not the fewest.
    order = sorted((len(differing_rows(rows, groups, x, y)), x, y) for x, y in places)
    best = None
    for _, x, y in order:
        count = mismatches(rows, groups, x, y, limit=None if best is None else best[0])
        if best is None or count < best[0]:
            best = (count, x, y)
    print("%d of %d screen pixels differ at their centres, picture at %d %d" %
          (best[0], len(samples), best[1], best[2]))
    sys.exit(1)


if __name__ == "__main__":
    main()
