#!/usr/bin/env python3
"""Draws the up and down arrows of the query-field dialog's move buttons as
24-bit BMPs: a black arrow on the mask colour (RGB 0, 128, 128), which the
bitmap buttons leave out.

usage: make_field_arrows.py FOLDER   (writes fieldup.bmp and fielddown.bmp)
"""
import os
import struct
import sys

WIDTH, HEIGHT = 11, 11
MASK = (0, 128, 128)
INK = (0, 0, 0)


def up_arrow():
    # A head of six rows widening to the full width, then a stem three pixels wide.
    rows = []
    for y in range(HEIGHT):
        if y < 6:
            half = y
        else:
            half = 1
        centre = WIDTH // 2
        rows.append([INK if abs(x - centre) <= half else MASK for x in range(WIDTH)])
    return rows


def write_bmp(path, rows):
    stride = (WIDTH * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    up = up_arrow()
    write_bmp(os.path.join(argv[1], "fieldup.bmp"), up)
    write_bmp(os.path.join(argv[1], "fielddown.bmp"), list(reversed(up)))


if __name__ == "__main__":
    main(sys.argv)
