#!/usr/bin/env python3
"""Draws the wizard pages' default side picture: a 117 x 290 bitmap, 24 bits
per pixel, a deep blue that lightens towards the foot with soft rings rising
from its lower left corner.

Usage: theme_bitmap.py OUTPUT.bmp
"""
import math
import struct
import sys

WIDTH, HEIGHT = 117, 290
TOP = (0x12, 0x2b, 0x5e)      # red, green, blue at the top
FOOT = (0x3d, 0x7a, 0xb8)     # at the foot
RING = (0xd8, 0xe8, 0xf8)     # colour the rings lean towards


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def pixel(x, y):
    # y counts from the top here
    colour = mix(TOP, FOOT, y / (HEIGHT - 1))
    # rings centred below the lower left corner, fading upwards
    r = math.hypot(x + 30, HEIGHT + 40 - y)
    band = 0.5 + 0.5 * math.cos(r / 9.0)
    fade = max(0.0, 1.0 - r / 260.0)
    return mix(colour, RING, 0.22 * band ** 6 * fade)


def bitmap():
    stride = (WIDTH * 3 + 3) & ~3
    rows = []
    for y in range(HEIGHT - 1, -1, -1):   # bottom-up rows
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    bits = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    head = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return head + info + bits


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    data = bitmap()
    with open(sys.argv[1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
