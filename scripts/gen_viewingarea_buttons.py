#!/usr/bin/env python3
"""Draws the pictures of the viewer's seven viewing-area buttons as 24-bit BMP files.

One 16 x 16 image per button: previous and next series (one triangle up or
down), the same a page on (two triangles), previous and next worklist item
(two triangles left or right) and the close button (a cross). The
background is RGB(0, 128, 128), which the picture buttons leave out.

usage: gen_viewingarea_buttons.py OUTPUT_DIR
"""
import os
import struct
import sys

SIZE = 16
MASK = (0x00, 0x80, 0x80)
INK = (0x20, 0x20, 0x20)

# Bitmap id and drawing, in the buttons' order.
BUTTONS = [(30024, "up"), (30023, "down"), (30026, "pageup"), (30025, "pagedown"), (30004, "left2"),
           (30006, "right2"), (30008, "close")]


def triangle(px, direction, offset):
    """A filled triangle pointing in direction, its base shifted by offset along it."""
    for a in range(5):
        for b in range(-a, a + 1):
            along, across = 4 + a + offset, SIZE // 2 + b
            x, y = {"up": (across, along), "down": (across, SIZE - 1 - along), "left": (along, across),
                    "right": (SIZE - 1 - along, across)}[direction]
            if 0 <= x < SIZE and 0 <= y < SIZE:
                px[y][x] = INK


def draw(name):
    px = [[MASK] * SIZE for _ in range(SIZE)]
    if name in ("up", "down"):
        triangle(px, name, 1)
    elif name in ("pageup", "pagedown"):
        triangle(px, name[4:], -2)
        triangle(px, name[4:], 3)
    elif name in ("left2", "right2"):
        triangle(px, name[:-1], -2)
        triangle(px, name[:-1], 3)
    elif name == "close":
        for i in range(3, SIZE - 3):
            for w in (0, 1):
                px[i][i + w - 0] = INK
                px[i][SIZE - 1 - i - w] = INK
    return px


def write_bmp(path, px):
    row = (SIZE * 3 + 3) & ~3
    data = bytearray()
    for y in range(SIZE - 1, -1, -1):
        line = bytearray()
        for r, g, b in px[y]:
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)))
        f.write(header)
        f.write(data)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for resource, name in BUTTONS:
        write_bmp(os.path.join(argv[1], f"{resource}.bmp"), draw(name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
