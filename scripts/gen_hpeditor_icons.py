#!/usr/bin/env python3
"""Draws the pictures of the hanging-protocol editor's edit modes as 4-bit
BMP files: the buttons' bitmaps (32 x 30 pixels; teal, 0x008080, is the
colour the button leaves out) and the cursors shown over the miniature
(32 x 32 pixels; olive, 0x808000, is the bundle's mask colour). A split
cursor (modes 0 to 6) is black and white with its arrow's tip, the hot
spot, at (1, 1); the others are coloured with the hot spot at (0, 0). Each
cursor carries a small copy of its mode's picture below the arrow.

It also writes the bundle source that names the files. The drawings are
plain geometry and a small letter font, so that the pictures can be made
again at any time; the files are committed.

It also draws the up and down arrows of the manager dialog's move buttons
(16 x 16 pixels, the buttons' mask colour around them).

usage: gen_hpeditor_icons.py OUTPUT_DIR BUNDLE_SOURCE
(the repository runs it as: scripts/gen_hpeditor_icons.py
layoutrules/lang/editor layoutrules/lang/editor-images.json)
"""
import json
import math
import os
import struct
import sys

# The 16-colour display's palette; index 0 is replaced by the mask colour.
PALETTE = [
    None, (0x00, 0x00, 0x00), (0xFF, 0xFF, 0xFF), (0x80, 0x00, 0x00),
    (0x00, 0x80, 0x00), (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00),
    (0xFF, 0xFF, 0x00), (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0xC0, 0x60, 0x00),
]
CLEAR, BLACK, WHITE, DARKRED, GREEN, NAVY = 0, 1, 2, 3, 4, 5
SILVER, GREY, RED, YELLOW, BLUE, BROWN = 8, 9, 10, 12, 13, 15
BUTTON_MASK = (0x00, 0x80, 0x80)
CURSOR_MASK = (0x80, 0x80, 0x00)

# Letters of 3 x 5 cells, rows top first.
FONT = {
    "D": ["110", "101", "101", "101", "110"],
    "I": ["111", "010", "010", "010", "111"],
    "C": ["011", "100", "100", "100", "011"],
    "O": ["010", "101", "101", "101", "010"],
    "M": ["101", "111", "111", "101", "101"],
}


class Image:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[CLEAR] * width for _ in range(height)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        steps = int(max(abs(x1 - x0), abs(y1 - y0), 1))
        for i in range(steps + 1):
            self.dot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, c)

    def rect(self, l, t, r, b, c, fill=None):
        if fill is not None:
            for y in range(t, b + 1):
                for x in range(l, r + 1):
                    self.dot(x, y, fill)
        self.line(l, t, r, t, c)
        self.line(r, t, r, b, c)
        self.line(r, b, l, b, c)
        self.line(l, b, l, t, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r and (ring is None or d > r - ring):
                    self.px[y][x] = c

    def text(self, x, y, s, c):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.dot(x + col, y + row, c)
            x += 4

    def bmp(self, mask):
        stride = (self.width * 4 + 31) // 32 * 4
        rows = b""
        for y in reversed(range(self.height)):  # bottom row first
            row = bytes((self.px[y][x] << 4) | self.px[y][x + 1] for x in range(0, self.width, 2))
            rows += row + b"\0" * (stride - len(row))
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in [mask] + PALETTE[1:])
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
        offset = 14 + len(info) + len(table)
        head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
        return head + info + table + rows


# The pictures, each drawn into the box (l, t, r, b) of an image; mono
# keeps to black and white.

def frame(img, box, mono):
    l, t, r, b = box
    img.rect(l, t, r, b, BLACK, fill=WHITE)


def lines(img, box, rows, columns):
    frame(img, box, True)
    l, t, r, b = box
    for i in range(1, rows):
        y = t + (b - t) * i // rows
        img.line(l, y, r, y, BLACK)
    for i in range(1, columns):
        x = l + (r - l) * i // columns
        img.line(x, t, x, b, BLACK)


def free_grid(img, box, mono):
    lines(img, box, 4, 4)
    l, t, r, b = box
    # Dotted lines: the grid is the one typed.
    for x in range(l + 1, r):
        for y in range(t + 1, b):
            if img.px[y][x] == BLACK and (x + y) % 2:
                img.px[y][x] = WHITE


def contrast(img, box, mono):
    l, t, r, b = box
    cx, cy = (l + r + 1) / 2, (t + b + 1) / 2
    radius = min(r - l, b - t) * 0.28
    for k in range(8):  # rays
        a = k * math.pi / 4
        img.line(cx + math.cos(a) * radius * 1.3, cy + math.sin(a) * radius * 1.3,
                 cx + math.cos(a) * radius * 1.75, cy + math.sin(a) * radius * 1.75, BLACK if mono else YELLOW)
    img.disc(cx, cy, radius, WHITE)
    for y in range(img.height):
        for x in range(img.width):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius and x + 0.5 < cx:
                img.px[y][x] = BLACK
    img.disc(cx, cy, radius, BLACK, ring=1)


def magnifier(img, box, mono):
    l, t, r, b = box
    size = min(r - l, b - t)
    cx, cy = l + size * 0.42, t + size * 0.42
    img.disc(cx, cy, size * 0.3, WHITE if mono else SILVER)
    img.disc(cx, cy, size * 0.3, BLACK if mono else NAVY, ring=max(1, size // 12))
    for w in range(max(2, size // 9)):
        img.line(cx + size * 0.2 + w, cy + size * 0.2, l + size - 1 + w, t + size - 1, BLACK)


def annotation(img, box, mono):
    l, t, r, b = box
    img.rect(l, t, r, b, BLACK, fill=WHITE if mono else GREY)
    ink = BLACK if mono else WHITE
    w = max(2, (r - l) // 4)
    for y in (t + 2, b - 2):  # a line of text in each corner
        img.line(l + 2, y, l + 1 + w, y, ink)
        img.line(r - 1 - w, y, r - 2, y, ink)
    if not mono:
        img.disc((l + r + 1) / 2, (t + b + 1) / 2, min(r - l, b - t) * 0.2, SILVER)


def orientation(img, box, mono):
    frame(img, box, mono)
    l, t, r, b = box
    cx, cy = (l + r) // 2, (t + b) // 2
    ink = BLACK if mono else BLUE
    arm = min(r - l, b - t) // 2 - 2
    img.line(cx - arm, cy, cx + arm, cy, ink)
    img.line(cx, cy - arm, cx, cy + arm, ink)
    for d in range(1, 3):  # the four heads
        img.line(cx - arm + d, cy - d, cx - arm + d, cy + d, ink)
        img.line(cx + arm - d, cy - d, cx + arm - d, cy + d, ink)
        img.line(cx - d, cy - arm + d, cx + d, cy - arm + d, ink)
        img.line(cx - d, cy + arm - d, cx + d, cy + arm - d, ink)


def wand(img, box, mono):
    l, t, r, b = box
    size = min(r - l, b - t)
    for w in range(max(2, size // 10)):
        img.line(l + 1 + w, b - 1, l + size * 0.6 + w, b - size * 0.6, BLACK)
    sx, sy = l + size * 0.72, b - size * 0.72
    star = BLACK if mono else YELLOW
    for k in range(4):
        a = k * math.pi / 4
        d = size * 0.22
        img.line(sx - math.cos(a) * d, sy - math.sin(a) * d, sx + math.cos(a) * d, sy + math.sin(a) * d, star)


def camera(img, box, mono):
    l, t, r, b = box
    w, h = r - l, b - t
    body = BLACK if mono else GREY
    reel = BLACK if mono else NAVY
    img.disc(l + w * 0.28, t + h * 0.25, h * 0.2, reel)
    img.disc(l + w * 0.58, t + h * 0.25, h * 0.2, reel)
    img.rect(l + 1, t + int(h * 0.45), l + int(w * 0.72), b - 1, BLACK, fill=body)
    for i in range(int(h * 0.3)):  # the lens
        img.line(l + int(w * 0.74), t + int(h * 0.6) + i // 2, r, t + int(h * 0.45) + i, BLACK)


def pin(img, box, mono):
    l, t, r, b = box
    size = min(r - l, b - t)
    head = BLACK if mono else RED
    cx, cy = l + size * 0.62, t + size * 0.35
    img.disc(cx, cy, size * 0.22, head)
    img.line(cx - size * 0.3, cy + size * 0.05, cx + size * 0.05, cy + size * 0.4, head)
    img.line(cx - size * 0.12, cy + size * 0.22, l + 1, b - 1, BLACK)


def dicom(img, box, mono):
    l, t, r, b = box
    img.rect(l, t, r, b, BLACK, fill=WHITE)
    img.text(l + (r - l - 19) // 2 + 1, t + (b - t - 5) // 2 + 1, "DICOM", BLACK if mono else NAVY)


def stopwatch(img, box, mono):
    l, t, r, b = box
    size = min(r - l, b - t)
    cx, cy = (l + r + 1) / 2, t + size * 0.58
    radius = size * 0.4
    img.rect(int(cx) - 1, t, int(cx) + 1, int(cy - radius), BLACK)
    img.disc(cx, cy, radius, WHITE)
    img.disc(cx, cy, radius, BLACK if mono else DARKRED, ring=max(1, size // 12))
    img.line(cx, cy, cx, cy - radius * 0.7, BLACK)
    img.line(cx, cy, cx + radius * 0.5, cy + radius * 0.2, BLACK if mono else RED)


def split(rows, columns):
    return lambda img, box, mono: lines(img, box, rows, columns)


# Per mode: the bitmap's id, the cursor's id and the picture.
MODES = [
    (19553, 19615, frame),  # reset the layout
    (19554, 19616, split(2, 2)),
    (19555, 19617, split(2, 1)),
    (19556, 19618, split(3, 1)),
    (19557, 19619, split(1, 2)),
    (19558, 19620, split(1, 3)),
    (19559, 19621, free_grid),
    (19560, 19622, contrast),  # window
    (19561, 19623, magnifier),  # zoom
    (19562, 19624, annotation),
    (19565, 19625, camera),  # cine
    (19631, 19628, pin),
    (19632, 19629, dicom),  # hang criterion
    (19633, 19630, stopwatch),  # time order
    (19563, 19626, orientation),
    (19564, 19627, wand),  # plug-in
]


def arrow(img, tip, fill, outline):
    """The pointer, its tip at the hot spot."""
    x0, y0 = tip
    shape = [(0, 0), (0, 12), (3, 9), (5, 14), (7, 13), (5, 8), (9, 8)]
    pts = [(x0 + x, y0 + y) for x, y in shape]
    for y in range(img.height):
        for x in range(img.width):
            inside = False
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay <= y + 0.5) != (by <= y + 0.5):
                    if x + 0.5 < ax + (y + 0.5 - ay) * (bx - ax) / (by - ay):
                        inside = not inside
            if inside:
                img.px[y][x] = fill
    for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
        img.line(ax, ay, bx, by, outline)


def button(draw):
    img = Image(32, 30)
    draw(img, (3, 3, 28, 26), False)
    return img


def cursor(mode, draw):
    img = Image(32, 32)
    mono = mode <= 6
    draw(img, (10, 15, 31, 31), mono)
    arrow(img, (1, 1) if mono else (0, 0), WHITE, BLACK)
    return img


def move_button(up):
    """The manager's move buttons (16 x 16): a black triangle pointing up or down."""
    img = Image(16, 16)
    for row in range(7):
        y = 4 + row if up else 11 - row
        img.line(7 - row, y, 8 + row, y, BLACK)
    return img


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    out, source = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    relative = os.path.relpath(out, os.path.dirname(os.path.abspath(source)))
    bitmaps = {}
    for mode, (bitmap, cursor_id, draw) in enumerate(MODES):
        for rid, img, mask in ((bitmap, button(draw), BUTTON_MASK), (cursor_id, cursor(mode, draw), CURSOR_MASK)):
            name = f"{rid}.bmp"
            with open(os.path.join(out, name), "wb") as f:
                f.write(img.bmp(mask))
            bitmaps[str(rid)] = f"{relative}/{name}"
    for rid, up in ((19609, True), (19610, False)):
        name = f"{rid}.bmp"
        with open(os.path.join(out, name), "wb") as f:
            f.write(move_button(up).bmp(BUTTON_MASK))
        bitmaps[str(rid)] = f"{relative}/{name}"
    with open(source, "w") as f:
        json.dump({"bitmaps": dict(sorted(bitmaps.items()))}, f, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
