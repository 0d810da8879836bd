#!/usr/bin/env python3
"""Reads a screen capture (a binary PPM, as grim writes with -t ppm) of an output on which Boxel
draws as a layer of the desktop, beside one window. Prints one line of words:

  bars=B colours=C picture=P window=W

B is 1 when the bars left and right of the centred 4:3 picture are black wherever the window
does not cover them, else 0; C the number of different colours with some red or green in the
picture's rectangle outside the window (Boxel's drawing has many, the desktop's plain colour
none); P a digest of those pixels, which changes as the drawing moves; W a digest of the
window's middle (a small square), which stays the same while the window shows itself there.

  layer_capture.py CAPTURE.ppm WX WY WW WH      the window's rectangle in device pixels
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from exact_picture import read_ppm  # noqa: E402


def main():
    width, height, rows = read_ppm(open(sys.argv[1], "rb").read())
    wx, wy, ww, wh = (int(v) for v in sys.argv[2:6])

    def in_window(x, y):
        return wx <= x < wx + ww and wy <= y < wy + wh

    pw = min(width, height * 4 // 3)
    ph = min(height, width * 3 // 4)
    px, py = (width - pw) // 2, (height - ph) // 2
    black = b"\0\0\0"
    bars = 1
    colours = set()
    picture = hashlib.sha1()
    for y in range(height):
        row = rows[y]
        for x in range(width):
            if in_window(x, y):
                continue
            pixel = row[3 * x:3 * x + 3]
            if px <= x < px + pw and py <= y < py + ph:
                picture.update(pixel)
                if pixel[0] > pixel[2] or pixel[1] > pixel[2]:
                    colours.add(pixel)
            elif pixel != black:
                bars = 0
    side = max(min(ww, wh) // 16, 1)
    cx, cy = wx + (ww - side) // 2, wy + (wh - side) // 2
    window = hashlib.sha1()
    for y in range(cy, cy + side):
        window.update(rows[y][3 * cx:3 * (cx + side)])
    print("bars=%d colours=%d picture=%s window=%s" % (bars, len(colours), picture.hexdigest()[:12],
                                                       window.hexdigest()[:12]))


if __name__ == "__main__":
    main()
