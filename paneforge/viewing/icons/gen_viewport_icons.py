#!/usr/bin/env python3
"""Draws bitmap 10014, the viewport icons: a strip of 90 x 40 pixels, 8 bits
per pixel, three icons of 30 x 40 side by side on the mask colour
RGB(0, 128, 128), which the image list leaves out. Icon 0 is empty; icon 1
marks a pinned viewport (a drawing pin, red head and steel point); icon 2
a key image (a golden key). Each shape has a black outline, so that it
stands out on a light picture as on a dark one. Writes viewport_icons.bmp
beside this script; run it again after a change, the file is committed.
"""
import os
import struct

WIDTH, HEIGHT, ICON = 90, 40, 30
MASK, BLACK, RED, DARKRED, STEEL, GOLD, DARKGOLD = range(7)
PALETTE = [(0, 128, 128), (0, 0, 0), (220, 30, 30), (140, 10, 10), (200, 200, 210), (250, 200, 40), (170, 120, 10)]


class Strip:
    def __init__(self):
        self.px = [[MASK] * WIDTH for _ in range(HEIGHT)]

    def dot(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                    self.dot(x, y, colour)

    def outline(self, left):
        """Black on every mask pixel of the icon that touches the shape."""
        shape = {(x, y) for y in range(HEIGHT) for x in range(left, left + ICON) if self.px[y][x] != MASK}
        for x, y in shape:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if left <= nx < left + ICON and (nx, ny) not in shape and 0 <= ny < HEIGHT:
                    self.dot(nx, ny, BLACK)

    def bmp(self):
        stride = (WIDTH + 3) & ~3
        rows = b"".join(bytes(self.px[y]) + bytes(stride - WIDTH) for y in reversed(range(HEIGHT)))
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE) + bytes(4 * (256 - len(PALETTE)))
        info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
        offset = 14 + len(info) + len(palette)
        head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
        return head + info + palette + rows


def pin(s, left):
    mid = left + ICON // 2
    s.rect(mid - 1, 18, mid, 34, STEEL)  # the point
    s.dot(mid, 35, STEEL)
    s.rect(mid - 6, 14, mid + 5, 17, DARKRED)  # the collar
    s.disc(mid, 9, 6, RED)  # the head
    s.rect(mid - 2, 5, mid - 1, 7, STEEL)  # its shine
    s.outline(left)


def key(s, left):
    mid = left + ICON // 2
    s.disc(mid, 10, 7, GOLD)  # the bow
    s.disc(mid, 10, 3, MASK)  # its hole
    s.rect(mid - 1, 17, mid + 1, 35, GOLD)  # the shank
    s.rect(mid + 2, 27, mid + 5, 29, GOLD)  # the bit's teeth
    s.rect(mid + 2, 32, mid + 6, 35, GOLD)
    s.rect(mid, 18, mid, 34, DARKGOLD)  # a shade along the shank
    s.outline(left)


def main():
    s = Strip()
    pin(s, ICON)
    key(s, 2 * ICON)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "viewport_icons.bmp"), "wb") as f:
        f.write(s.bmp())


if __name__ == "__main__":
    main()
