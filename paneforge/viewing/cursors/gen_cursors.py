#!/usr/bin/env python3
"""Draws the viewport's two mouse cursors: 117 for panning (a four-headed
arrow) and 118 for windowing (a disc half black, half white, between an up
and a down arrow), 32 x 32 pixels of 16 colours, hot spot in the middle
(15, 15); and 20691, the toolbar button being copied (the arrow with a plus
in a box below it, hot spot at the arrow's tip), written as 4-bit BMP files beside this script with the bundle
source ../../lang/viewcursors.json that names them. The drawing tools are
the annotation cursors' (inkmarks/cursors/gen_cursors.py). Run it again
after a change; the files it writes are committed.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written beside the drawing tools
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "inkmarks", "cursors"))
from gen_cursors import BLACK, WHITE, Canvas, pointer  # noqa: E402

MID = 15


def pan(c):
    c.line(MID, 3, MID, 27)
    c.line(3, MID, 27, MID)
    for d in range(1, 5):  # the four heads
        c.line(MID - d, 3 + d, MID + d, 3 + d)
        c.line(MID - d, 27 - d, MID + d, 27 - d)
        c.line(3 + d, MID - d, 3 + d, MID + d)
        c.line(27 - d, MID - d, 27 - d, MID + d)


def window_level(c):
    r = 8
    for y in range(MID - r, MID + r + 1):
        for x in range(MID - r, MID + r + 1):
            inside = (x - MID) ** 2 + (y - MID) ** 2 <= r * r
            if inside:
                c.dot(x, y, BLACK if x <= MID else WHITE)
    c.ellipse(MID - r, MID - r, MID + r, MID + r)
    for d in range(0, 4):  # an up arrow above, a down arrow below
        c.line(MID - d, 2 + d, MID + d, 2 + d)
        c.line(MID - d, 28 - d, MID + d, 28 - d)


def copy_button(c):
    pointer(c)
    c.rect(8, 12, 18, 22)
    for y in range(13, 22):
        for x in range(9, 18):
            c.dot(x, y, WHITE)
    c.line(13, 14, 13, 20)
    c.line(10, 17, 16, 17)


def main():
    bitmaps = {}
    for kind, draw in ((117, pan), (118, window_level), (20691, copy_button)):
        c = Canvas()
        draw(c)
        c.halo()
        name = "cursor_%d.bmp" % kind
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(c.bmp())
        bitmaps[str(kind)] = "../viewing/cursors/" + name
    with open(os.path.join(HERE, "..", "..", "lang", "viewcursors.json"), "w") as f:
        json.dump({"bitmaps": bitmaps}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
