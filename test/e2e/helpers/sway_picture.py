#!/usr/bin/env python3
"""Where sway shows the picture of the window named Boxel, in device pixels, from `swaymsg -t
get_tree` on standard input: prints "W H X Y" (as exact_picture.py takes them), the 4:3
picture rectangle (centred, as Boxel lays it out) inside the window's content, whose logical
rectangle sway's tree gives and which lies on the output at SCALE. Nothing is printed when no
such window is in the tree.

  swaymsg -t get_tree | sway_picture.py SCALE

With --size instead of SCALE it prints "W H", the logical size of the window's content.
"""
import json
import math
import sys


def device(value, scale):
    """A logical coordinate on a whole device pixel, rounded halfway up as sway rounds it."""
    return math.floor(value * scale + 0.5)


def picture_in(width, height):
    """The largest centred 4:3 rectangle in width x height: (x, y, w, h)."""
    if width * 3 >= height * 4:
        w, h = min(width, (height * 4 + 1) // 3), height
    else:
        w, h = width, min(height, (width * 3 + 2) // 4)
    return (width - w) // 2, (height - h) // 2, w, h


def content(node):
    """The logical rectangle of a window's content: the whole node when full screen."""
    if node.get("fullscreen_mode"):
        return node["rect"]
    outer, inner = node["rect"], node["window_rect"]
    return {"x": outer["x"] + inner["x"], "y": outer["y"] + inner["y"],
            "width": inner["width"], "height": inner["height"]}


def boxel_windows(node):
    if node.get("name") == "Boxel":
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from boxel_windows(child)


def main():
    if sys.argv[1] == "--size":
        for node in boxel_windows(json.load(sys.stdin)):
            box = content(node)
            print(box["width"], box["height"])
            return
        return
    scale = float(sys.argv[1])
    for node in boxel_windows(json.load(sys.stdin)):
        box = content(node)
        left, top = device(box["x"], scale), device(box["y"], scale)
        width = device(box["x"] + box["width"], scale) - left
        height = device(box["y"] + box["height"], scale) - top
        x, y, w, h = picture_in(width, height)
        print(w, h, left + x, top + y)
        return


if __name__ == "__main__":
    main()
