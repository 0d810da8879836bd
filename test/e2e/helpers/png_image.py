"""Reads Boxel's screenshots: 8-bit indexed, non-interlaced PNG files (the only kind it writes).

read_indexed_png(data) takes the file's bytes and returns (width, height, palette, pixels): the
palette as a list of (r, g, b) tuples, the pixels as bytes of palette indices, row by row. A file
of another kind raises ValueError.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def unfilter(raw, width, height):
    """The pixel bytes of one-byte-per-pixel scanlines, each led by its filter type."""
    pixels, previous, stride = bytearray(), bytearray(width), width + 1
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            left = line[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                to_left, to_up, to_corner = abs(guess - left), abs(guess - up), abs(guess - corner)
                nearest = left if to_left <= to_up and to_left <= to_corner else up if to_up <= to_corner else corner
                line[x] = (line[x] + nearest) & 255
            elif kind != 0:
                raise ValueError("unknown PNG filter %d in row %d" % (kind, y))
        pixels += line
        previous = line
    return bytes(pixels)


def read_indexed_png(data):
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    at, packed, palette, header = 8, b"", None, None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    if header is None or palette is None:
        raise ValueError("a PNG file without a header or palette")
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 3, 0):
        raise ValueError("not an 8-bit indexed, non-interlaced PNG (depth %d, colour type %d, interlace %d)"
                         % (depth, colour_type, interlace))
    return width, height, palette, unfilter(zlib.decompress(packed), width, height)
