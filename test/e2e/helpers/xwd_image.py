#!/usr/bin/env python3
"""Reads an X window dump (xwd output, 24- or 32-bit TrueColor) from standard input.

  xwd_image.py stats          prints "WIDTH HEIGHT MEAN" (mean brightness 0..1 of all pixels)
  xwd_image.py png FILE       writes the picture to FILE as an RGB PNG (for a person to look at)
  xwd_image.py pixel X Y      prints the colour of one pixel as RRGGBB in hex (X, Y below zero
                              count from the right and bottom edges), reading no other pixel

Both are enough for the window tests to tell a drawn picture from a blank one without an
image toolkit.
"""
import struct
import sys
import zlib


class Layout:
    """Where a dump's pixels are and how a pixel's value holds its colour."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, self.bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
        if bits_per_pixel not in (24, 32):
            raise SystemExit("xwd_image: %d bits per pixel is not supported" % bits_per_pixel)
        self.start = header_size + 12 * ncolors
        self.step = bits_per_pixel // 8
        self.endian = "little" if byte_order == 0 else "big"
        self.shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (red_mask, green_mask, blue_mask)]

    def colour(self, data, x, y):
        at = self.start + y * self.bytes_per_line + x * self.step
        value = int.from_bytes(data[at:at + self.step], self.endian)
        return bytes((value & mask) >> s for mask, s in self.shifts)


def read_xwd(data):
    layout = Layout(data)
    width, height, start, step = layout.width, layout.height, layout.start, layout.step
    bytes_per_line, endian, shifts = layout.bytes_per_line, layout.endian, layout.shifts
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(0, width * step, step):
            value = int.from_bytes(line[x:x + step], endian)
            row.extend((value & mask) >> s for mask, s in shifts)
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw)))
        out.write(chunk(b"IEND", b""))


def main():
    data = sys.stdin.buffer.read()
    if sys.argv[1:2] == ["pixel"] and len(sys.argv) == 4:
        layout = Layout(data)
        x, y = int(sys.argv[2]), int(sys.argv[3])
        print(layout.colour(data, x % layout.width, y % layout.height).hex())
        return
    width, height, rows = read_xwd(data)
    if sys.argv[1:2] == ["stats"]:
        total = sum(sum(row) for row in rows)
        print(width, height, "%.4f" % (total / (255.0 * 3 * width * height)))
    elif sys.argv[1:2] == ["png"] and len(sys.argv) == 3:
        write_png(sys.argv[2], width, height, rows)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
