#!/usr/bin/python3
"""Fixtures of the filter peer test: pydicom images and numpy's filtering of
them, one case per line of OUT/cases.txt:

  name image.dcm expected.raw TYPE rows columns coefficient...

TYPE is KERNEL (integer coefficients), REAL (real coefficients, made 16.16
by the factory), MEDIAN, MINIMUM or MAXIMUM. expected.raw holds the samples
in the image's own type, little-endian.

filter_peer.py OUT
"""
import math
import os
import sys

import numpy
from peer_dataset import new_image

W, H = 31, 17


def dtype(bits, signed):
    if bits <= 8:
        return numpy.int8 if signed else numpy.uint8
    return numpy.int16 if signed else numpy.uint16


def sample_range(bits, signed):
    return (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)


def save(path, pixels, bits, signed):
    ds = new_image(pixels.shape[0], pixels.shape[1], bits, signed, "MONOCHROME2")
    ds.PixelData = pixels.astype(dtype(bits, signed)).tobytes()
    ds.save_as(path, write_like_original=False)


def correlate(image, kernel):
    """The sum over the kernel as stored (no flipping), in int64, for every
    sample whose window lies inside the image; the border is left at 0."""
    rows, cols = kernel.shape
    hr, hc = rows // 2, cols // 2
    h, w = image.shape
    v = numpy.zeros((h, w), dtype=numpy.int64)
    for r in range(rows):
        for c in range(cols):
            v[hr:h - hr, hc:w - hc] += int(kernel[r, c]) * image[r:h - 2 * hr + r, c:w - 2 * hc + c].astype(numpy.int64)
    return v, hr, hc


def convolve(image, kernel, bits, signed):
    low, high = sample_range(bits, signed)
    v, hr, hc = correlate(image, kernel)
    s = int(kernel.sum())
    if s:
        q = numpy.abs(v) // abs(s) * numpy.sign(v) * numpy.sign(s)  # truncation toward zero
        q = numpy.clip(q, low, high)
    else:
        q = numpy.where(v < low, 2 * low - v, v)
        q = numpy.minimum(q, high)
    out = image.astype(numpy.int64).copy()
    h, w = image.shape
    out[hr:h - hr, hc:w - hc] = q[hr:h - hr, hc:w - hc]
    return out


def convolve5x5(image, kernel, bits, signed):
    low, high = sample_range(bits, signed)
    s = int(kernel.sum())
    wt = numpy.array([[math.floor(int(kernel[a, b]) * (1.0 / s) * 4096 + 0.5) for b in range(3)] for a in range(3)])
    full = numpy.array([[wt[min(r, 4 - r), min(c, 4 - c)] for c in range(5)] for r in range(5)])
    v, _, _ = correlate(image, full)
    out = image.astype(numpy.int64).copy()
    out[2:-2, 2:-2] = numpy.clip(v[2:-2, 2:-2] >> 12, low, high)
    return out


def rank(image, how):
    h, w = image.shape
    stack = numpy.stack([image[dy:h - 2 + dy, dx:w - 2 + dx] for dy in range(3) for dx in range(3)])
    out = image.astype(numpy.int64).copy()
    out[1:-1, 1:-1] = {"MEDIAN": numpy.median, "MINIMUM": numpy.min, "MAXIMUM": numpy.max}[how](stack, axis=0)
    return out


def main(out):
    rng = numpy.random.default_rng(67)
    lines = []

    def noise(bits, signed):
        low, high = sample_range(bits, signed)
        return rng.integers(low, high + 1, size=(H, W), dtype=numpy.int64)

    def case(name, image, bits, signed, kind, kernel):
        dcm, raw = name + ".dcm", name + ".raw"
        save(os.path.join(out, dcm), image, bits, signed)
        if kind in ("MEDIAN", "MINIMUM", "MAXIMUM"):
            result, coefficients, rows, cols = rank(image, kind), [], 0, 0
        else:
            k = numpy.array(kernel, dtype=float if kind == "REAL" else numpy.int64)
            fixed = numpy.floor(k * 65536 + 0.5).astype(numpy.int64) if kind == "REAL" else k
            rows, cols = k.shape
            symmetric = (fixed == fixed[::-1, :]).all() and (fixed == fixed[:, ::-1]).all()
            fast = rows == 5 and cols == 5 and symmetric and fixed.sum() != 0
            result = (convolve5x5 if fast else convolve)(image, fixed, bits, signed)
            coefficients = [repr(float(x)) if kind == "REAL" else str(int(x)) for x in k.flatten()]
        result.astype(dtype(bits, signed)).tofile(os.path.join(out, raw))
        lines.append(" ".join([name, dcm, raw, kind, str(rows), str(cols)] + coefficients))

    sobel = [[-1, 0, 1], [-2, 0, 2], [-1, 0, 1]]
    case("mean8", noise(8, False), 8, False, "KERNEL", [[1] * 3] * 3)
    case("mean_real", noise(8, False), 8, False, "REAL", [[1 / 9] * 3] * 3)
    case("sobel12u", noise(12, False), 12, False, "KERNEL", sobel)
    signed = noise(12, True)
    # A response of -3000 at (1, 1): reflected to 2 x -2048 + 3000 = -1096.
    signed[0:3, 0:3] = [[750, 0, 0], [750, 0, 0], [750, 0, 0]]
    case("sobel12s", signed, 12, True, "KERNEL", sobel)
    case("sobel8s", noise(8, True), 8, True, "KERNEL", sobel)
    case("median12s", noise(12, True), 12, True, "MEDIAN", None)
    case("minimum16u", noise(16, False), 16, False, "MINIMUM", None)
    case("maximum8s", noise(8, True), 8, True, "MAXIMUM", None)
    case("sharpen16", noise(16, False), 16, False, "REAL", [[0, -1, 0], [-1, 5, -1], [0, -1, 0]])
    case("laplace16s", noise(16, True), 16, True, "REAL", [[-1, -1, -1], [-1, 8, -1], [-1, -1, -1]])
    gauss = [[1, 4, 6, 4, 1], [4, 16, 24, 16, 4], [6, 24, 36, 24, 6], [4, 16, 24, 16, 4], [1, 4, 6, 4, 1]]
    case("gauss5x5", noise(12, False), 12, False, "KERNEL", gauss)
    case("gauss5x5_16", noise(16, False), 16, False, "REAL", (numpy.array(gauss) * 3.0).tolist())
    sharp = [[-1] * 5 for _ in range(5)]
    sharp[2][2] = 25
    case("sharpen5x5_16", noise(16, False), 16, False, "KERNEL", sharp)
    case("row1x25", noise(12, False), 12, False, "KERNEL", [numpy.array(gauss).flatten().tolist()])
    lopsided = [row[:] for row in gauss]
    lopsided[0][0] = 2
    case("lopsided5x5", noise(12, True), 12, True, "KERNEL", lopsided)
    case("even4x2", noise(12, False), 12, False, "KERNEL", [[1, 2], [3, 4], [5, 6], [7, 8]])
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
