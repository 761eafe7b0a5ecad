#!/usr/bin/env python3
"""Draws the cursor images of the annotation kinds: 32 x 32 pixels of 16
colours, written as 4-bit BMP files beside this script, with the bundle
source ../lang/cursors.json that names them.

Every cursor's hot spot is its top-left pixel: a small arrow points at it
and the figure of the kind lies below and to the right. Olive (0x808000) is
the bundle's mask colour: those pixels are not drawn. Run it again after a
change; the files it writes are committed.
"""
import json
import os
import struct

SIZE = 32
# Index 0 is the mask colour; the rest are the 16-colour display's.
PALETTE = [
    (0x80, 0x80, 0x00), (0x00, 0x00, 0x00), (0xFF, 0xFF, 0xFF), (0x80, 0x00, 0x00),
    (0x00, 0x80, 0x00), (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00),
    (0xFF, 0xFF, 0x00), (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF),
]
CLEAR, BLACK, WHITE = 0, 1, 2


class Canvas:
    def __init__(self):
        self.px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c=BLACK):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c=BLACK):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, l, t, r, b, c=BLACK):
        self.line(l, t, r, t, c)
        self.line(r, t, r, b, c)
        self.line(r, b, l, b, c)
        self.line(l, b, l, t, c)

    def ellipse(self, l, t, r, b, c=BLACK):
        import math
        cx, cy, a, h = (l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2
        for i in range(360):
            u = math.radians(i)
            self.dot(round(cx + a * math.cos(u)), round(cy + h * math.sin(u)), c)

    def poly(self, points, c=BLACK, closed=True):
        pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
        for (x0, y0), (x1, y1) in pairs:
            self.line(x0, y0, x1, y1, c)

    def halo(self):
        """A white rim round the black, so that the figure shows on any image."""
        black = [(x, y) for y in range(SIZE) for x in range(SIZE) if self.px[y][x] == BLACK]
        for x, y in black:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if 0 <= x + dx < SIZE and 0 <= y + dy < SIZE and self.px[y + dy][x + dx] == CLEAR:
                        self.px[y + dy][x + dx] = WHITE

    def bmp(self):
        stride = (SIZE * 4 + 31) // 32 * 4
        rows = b""
        for y in reversed(range(SIZE)):  # bottom row first
            row = bytes((self.px[y][x] << 4) | self.px[y][x + 1] for x in range(0, SIZE, 2))
            rows += row + b"\0" * (stride - len(row))
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
        info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
        offset = 14 + len(info) + len(table)
        head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
        return head + info + table + rows


def pointer(c):
    """The arrow at the hot spot: white, outlined in black."""
    outline = [(0, 0), (0, 10), (3, 7), (8, 7)]
    for y in range(SIZE):
        for x in range(SIZE):
            inside = False  # pixel centre in the outline, by crossings
            for (x0, y0), (x1, y1) in zip(outline, outline[1:] + outline[:1]):
                if (y0 <= y + 0.5) != (y1 <= y + 0.5):
                    if x + 0.5 < x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0):
                        inside = not inside
            if inside:
                c.px[y][x] = WHITE
    c.poly(outline)


def figure(kind, c):
    if kind == 119:  # angle: two arms from one vertex
        c.line(12, 28, 28, 28)
        c.line(12, 28, 24, 14)
        c.ellipse(16, 22, 22, 28)
    elif kind == 121:  # distance: a line with end ticks
        c.line(12, 27, 28, 15)
        c.line(10, 24, 14, 30)
        c.line(26, 12, 30, 18)
    elif kind == 122:  # marker: a text with an arrow
        c.rect(20, 22, 30, 29)
        c.line(20, 22, 12, 14)
        c.line(12, 14, 16, 14)
        c.line(12, 14, 12, 18)
    elif kind == 123:  # probe and grabbing a vertex: a cross in a square
        c.rect(14, 14, 26, 26)
        c.line(20, 11, 20, 29)
        c.line(11, 20, 29, 20)
    elif kind == 124:  # cutline set: parallel lines
        for y in (14, 19, 24, 29):
            c.line(11, y, 29, y - 3)
    elif kind == 125:  # profile: a line and a curve over it
        c.line(11, 29, 29, 29)
        c.poly([(11, 26), (15, 20), (18, 24), (22, 13), (25, 22), (29, 18)], closed=False)
    elif kind == 127:  # rectangle region
        c.rect(12, 14, 29, 28)
    elif kind == 129:  # text: the letter T
        c.line(13, 13, 27, 13)
        c.line(13, 14, 27, 14)
        c.line(20, 13, 20, 29)
        c.line(19, 13, 19, 29)
    elif kind == 130:  # ellipse region
        c.ellipse(11, 14, 29, 28)
    elif kind == 131:  # freehand region
        c.poly([(13, 20), (15, 14), (21, 13), (27, 16), (29, 22), (25, 28), (18, 27), (16, 24)])
    elif kind == 132:  # polygon region
        c.poly([(12, 18), (20, 12), (29, 17), (26, 29), (15, 27)])
    elif kind == 133:  # spine label: stacked vertebrae
        for t in (12, 19, 26):
            c.rect(14, t, 26, t + 4)
    elif kind == 134:  # COBB angle: two crossing strokes
        c.line(11, 15, 29, 19)
        c.line(11, 29, 29, 23)
    elif kind == 135:  # a plain crosshair
        c.line(20, 11, 20, 29)
        c.line(11, 20, 29, 20)


IDS = [119, 121, 122, 123, 124, 125, 127, 129, 130, 131, 132, 133, 134, 135]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bitmaps = {}
    for kind in IDS:
        c = Canvas()
        figure(kind, c)
        c.halo()
        pointer(c)
        name = "cursor_%d.bmp" % kind
        with open(os.path.join(here, name), "wb") as f:
            f.write(c.bmp())
        bitmaps[str(kind)] = "../cursors/" + name
    with open(os.path.join(here, "..", "lang", "cursors.json"), "w") as f:
        json.dump({"bitmaps": bitmaps}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
