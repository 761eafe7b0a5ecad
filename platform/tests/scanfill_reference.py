#!/usr/bin/python3
"""Masks of filled shapes computed pixel by pixel with numpy, as the
reference the scan filler's runs are compared with.

Each line of standard input is one shape over a window of pixels:
  rect X0 Y0 W H l t r b
  ellipse X0 Y0 W H l t r b
  polygon X0 Y0 W H alternate|winding x,y x,y ... [| x,y ...]
The rule: a pixel belongs when its centre (x + 0.5, y + 0.5) lies inside;
a centre exactly on the outline belongs only on the shape's left side.
For each shape the mask is printed as rows of '#' and '.', then an empty line.
"""
import sys

import numpy as np


def grid(x0, y0, w, h):
    ys, xs = np.mgrid[y0:y0 + h, x0:x0 + w].astype(np.int64)
    return xs, ys


def rect_mask(xs, ys, l, t, r, b):
    l, r = min(l, r), max(l, r)
    t, b = min(t, b), max(t, b)
    return (xs >= l) & (xs < r) & (ys >= t) & (ys < b)


def ellipse_mask(xs, ys, l, t, r, b):
    l, r = min(l, r), max(l, r)
    t, b = min(t, b), max(t, b)
    a, h = r - l, b - t
    if a == 0 or h == 0:
        return np.zeros(xs.shape, bool)
    # Doubled coordinates of the pixel centres about the ellipse's centre.
    X = 2 * xs + 1 - (l + r)
    Y = 2 * ys + 1 - (t + b)
    v = X * X * h * h + Y * Y * a * a
    edge = a * a * h * h
    return (v < edge) | ((v == edge) & (X < 0))


def polygon_mask(xs, ys, mode, polygons):
    count = np.zeros(xs.shape, np.int64)
    for pts in polygons:
        for k in range(len(pts)):
            (ax, ay), (bx, by) = pts[k], pts[(k + 1) % len(pts)]
            if ay == by:
                continue
            d = 1 if ay < by else -1
            if ay > by:
                ax, ay, bx, by = bx, by, ax, ay
            dy, dx = by - ay, bx - ax
            rows = (ys >= ay) & (ys < by)
            # The crossing xi of the row's centre line lies at or left of the
            # centre: xi <= x + 0.5, multiplied out by 2 dy > 0.
            left = 2 * ax * dy + (2 * ys + 1 - 2 * ay) * dx <= (2 * xs + 1) * dy
            hit = rows & left
            count += np.where(hit, d if mode == "winding" else 1, 0)
    return (count != 0) if mode == "winding" else (count % 2 == 1)


def main():
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        kind, (x0, y0, w, h) = f[0], map(int, f[1:5])
        xs, ys = grid(x0, y0, w, h)
        if kind == "rect":
            m = rect_mask(xs, ys, *map(int, f[5:9]))
        elif kind == "ellipse":
            m = ellipse_mask(xs, ys, *map(int, f[5:9]))
        else:
            polygons, current = [], []
            for token in f[6:]:
                if token == "|":
                    polygons.append(current)
                    current = []
                else:
                    current.append(tuple(int(v) for v in token.split(",")))
            polygons.append(current)
            m = polygon_mask(xs, ys, f[5], polygons)
        for row in m:
            print("".join("#" if v else "." for v in row))
        print()


if __name__ == "__main__":
    main()
