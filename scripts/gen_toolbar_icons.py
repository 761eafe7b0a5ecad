#!/usr/bin/env python3
"""Draws the button strips of Common's toolbars as 24-bit BMP files.

Each strip holds one image per button of the toolbar resource of the same
id (separators take none), side by side, in the resource's button size
(24 or 32 pixels). The background is the mask colour 0x808000, which the
toolbar shows as the button face. The drawings are plain geometry and a
small digit font, so that the pictures can be made again at any time.

usage: gen_toolbar_icons.py OUTPUT_DIR
"""
import os
import struct
import sys

MASK = (0x80, 0x80, 0x00)
INK = (0x20, 0x20, 0x20)
BLUE = (0x20, 0x50, 0xA0)
WHITE = (0xFF, 0xFF, 0xFF)
GREY = (0x90, 0x90, 0x90)

# Digits and the colon, 3 x 5 cells, rows top first.
FONT = {
    "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"],
    "3": ["110", "001", "010", "001", "110"],
    "4": ["101", "101", "111", "001", "001"],
    ":": ["0", "1", "0", "1", "0"],
}

# The strips: resource id, button size, the buttons' drawings in order.
ZOOM_BUTTONS = ["zoom1", "zoom2", "zoom3", "zoom4", "ratio1", "ratio2", "ratio3", "ratio4", "zoom", "zoommenu",
                "blank"]
WINDOW_BUTTONS = ["invert", "roi", "palette", "blank"]
SCROLL_BUTTONS = ["up", "down"]
STRIPS = [
    (30221, 24, ZOOM_BUTTONS), (30222, 32, ZOOM_BUTTONS),
    (30235, 24, WINDOW_BUTTONS), (30236, 32, WINDOW_BUTTONS),
    (30360, 24, SCROLL_BUTTONS), (30362, 32, SCROLL_BUTTONS),
    (30524, 24, ["placeholder"]), (30929, 32, ["placeholder"]),
    (30851, 24, ["placeholder"]), (30852, 32, ["placeholder"]),
]


class Image:
    def __init__(self, size):
        self.size = size
        self.px = [[MASK] * size for _ in range(size)]

    def put(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=False, dashed=False):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if fill or (edge and (not dashed or (x + y) % 4 < 2)):
                    self.put(x, y, c)

    def disc(self, cx, cy, r, c, ring=0):
        for y in range(self.size):
            for x in range(self.size):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if d <= r and (ring == 0 or d > r - ring):
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dx in range(width):
                for dy in range(width):
                    self.put(int(round(x)) + dx, int(round(y)) + dy, c)

    def text(self, x, y, s, c, scale):
        for ch in s:
            glyph = FONT[ch]
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                  y + row * scale + scale - 1, c, fill=True)
            x += (len(glyph[0]) + 1) * scale

    def triangle(self, up, c):
        n = self.size
        top, bottom = n // 4, n - n // 4
        for y in range(top, bottom):
            t = (y - top) / max(bottom - top - 1, 1)
            half = (t if up else 1 - t) * (n // 3)
            for x in range(int(n / 2 - half), int(n / 2 + half) + 1):
                self.put(x, y, c)


def magnifier(img):
    n = img.size
    r = n * 0.3
    img.disc(n * 0.42, n * 0.42, r, BLUE, ring=max(2, n // 12))
    img.line(int(n * 0.62), int(n * 0.62), n - 3, n - 3, INK, width=max(2, n // 10))


def draw(name, n):
    img = Image(n)
    scale = 1 if n < 32 else 2
    if name.startswith("zoom") and name[4:].isdigit():
        magnifier(img)
        img.text(int(n * 0.42) - scale, int(n * 0.42) - 2 * scale - scale // 2, name[4:], INK, scale)
    elif name.startswith("ratio"):
        label = name[5:] + ":1"
        width = (3 + 1 + 1 + 1 + 3) * scale
        img.text((n - width) // 2, (n - 5 * scale) // 2, label, INK, scale)
        img.rect(1, 1, n - 2, n - 2, GREY)
    elif name == "zoom":
        magnifier(img)
    elif name == "zoommenu":
        magnifier(img)
        for i in range(n // 6):
            img.line(n - 2 - n // 3 + i, 2 + i, n - 2 - i, 2 + i, INK)
    elif name == "invert":
        img.disc(n / 2, n / 2, n * 0.38, INK)
        for y in range(n):
            for x in range(n // 2, n):
                if img.px[y][x] == INK:
                    img.put(x, y, WHITE)
        img.disc(n / 2, n / 2, n * 0.38, INK, ring=1)
    elif name == "roi":
        img.rect(3, 3, n - 4, n - 4, INK, dashed=True)
        img.rect(n // 3, n // 3, n - 1 - n // 3, n - 1 - n // 3, BLUE, fill=True)
    elif name == "palette":
        for x in range(3, n - 3):
            v = int(255 * (x - 3) / max(n - 7, 1))
            img.line(x, n // 4, x, n - 1 - n // 4, (v, v, v))
        img.rect(2, n // 4 - 1, n - 3, n - n // 4, INK)
    elif name in ("up", "down"):
        img.triangle(name == "up", INK)
    elif name == "placeholder":
        img.rect(n // 3, n // 3, n - 1 - n // 3, n - 1 - n // 3, GREY, fill=True)
    return img


def write_bmp(path, images, n):
    width, height = n * len(images), n
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for img in images:
            for x in range(n):
                r, g, b = img.px[y][x]
                line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)))
        f.write(header)
        f.write(data)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for resource, n, buttons in STRIPS:
        write_bmp(os.path.join(argv[1], f"{resource}.bmp"), [draw(b, n) for b in buttons], n)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
