#!/usr/bin/env bash
# Makes Boxel's icon from its own drawing: the screen of one reproducible headless run (the
# drawing at 12:00:00.00 after 5000 frames, a compact red and yellow figure on a purple
# ground that still reads at 48 pixels), taken by the program itself at each icon size, 4:3
# with sharp pixels, and given rounded transparent corners. Writes the hicolor theme's PNGs
# under data/icons/hicolor/; the same binary makes the same files.
# Usage: scripts/make-icon.sh [path/to/boxel]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
boxel=${1:-$top/build/boxel}
run=(--headless --time-of-day 12:00:00.00 --keys 0:x --frames 5000)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for size in 48 128 256; do
  out=$top/data/icons/hicolor/${size}x${size}/apps
  mkdir -p "$out"
  "$boxel" "${run[@]}" --screenshot "$scratch/screen.png" --screenshot-size "${size}x${size}"
  python3 - "$scratch/screen.png" "$out/boxel.png" <<'PY'
# Reads the RGB PNG the program wrote and writes it as RGBA with its corners rounded off (a
# radius of an eighth of the side, edge pixels partly transparent by how much of them lies
# inside the curve, from 4 x 4 samples each).
import struct, sys, zlib

def chunks(data):
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length

data = open(sys.argv[1], "rb").read()
header = next(body for kind, body in chunks(data) if kind == b"IHDR")
width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
if (depth, colour, interlace) != (8, 2, 0):
    sys.exit("make-icon: expected an 8-bit RGB PNG without interlacing")
raw = zlib.decompress(b"".join(body for kind, body in chunks(data) if kind == b"IDAT"))
stride, rows, previous = width * 3, [], bytearray(width * 3)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        left = line[x - 3] if x >= 3 else 0
        up, corner = previous[x], previous[x - 3] if x >= 3 else 0
        if kind == 1: line[x] = (line[x] + left) & 255
        elif kind == 2: line[x] = (line[x] + up) & 255
        elif kind == 3: line[x] = (line[x] + (left + up) // 2) & 255
        elif kind == 4:
            guess = left + up - corner
            near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
            line[x] = (line[x] + near[2]) & 255
    rows.append(line)
    previous = line

radius = width / 8
def coverage(x, y):
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            cx = min(max(px, radius), width - radius)
            cy = min(max(py, radius), height - radius)
            inside += (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius
    return round(255 * inside / 16)

out = []
for y, line in enumerate(rows):
    rgba = bytearray(b"\0")
    for x in range(width):
        rgba += line[3 * x:3 * x + 3] + bytes([coverage(x, y)])
    out.append(bytes(rgba))

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

with open(sys.argv[2], "wb") as png:
    png.write(b"\x89PNG\r\n\x1a\n")
    png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
    png.write(chunk(b"IDAT", zlib.compress(b"".join(out), 9)))
    png.write(chunk(b"IEND", b""))
PY
done
echo "icons written to $top/data/icons/hicolor"
