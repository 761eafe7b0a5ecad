#!/usr/bin/python3
"""Expected region statistics and line profiles, computed with numpy over
pydicom's own test images and copies of them.

stats_peer.py DIR
  writes DIR/<name>.dcm for each fixture and DIR/cases.txt, one case a line:
  A name left top right bottom mask(hex or -) inside count sum min max mean std
  L name x1 y1 x2 y2 count sample,sample,...
"""
import os
import sys

import numpy
import pydicom
from peer_dataset import new_image

TEST_FILES = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")
NO_SAMPLE = -32768.0


def fixtures(out):
    """name -> (path, dataset): signed and rescaled (with a padding value that
    never occurs), the same with the most frequent value as padding, RGB
    interleaved, RGB planar big-endian, a uniform region whose values
    are 0.1, and a nearly uniform one: values near 5000 that a few pixels
    leave by 0.1 either way, whose deviation is far below the mean."""
    made = {}
    ct = pydicom.dcmread(os.path.join(TEST_FILES, "CT_small.dcm"))
    made["ct"] = (os.path.join(TEST_FILES, "CT_small.dcm"), ct)
    padded = pydicom.dcmread(os.path.join(TEST_FILES, "CT_small.dcm"))
    values, counts = numpy.unique(padded.pixel_array, return_counts=True)
    padded.PixelPaddingValue = int(values[counts.argmax()])
    padded.save_as(os.path.join(out, "ctpad.dcm"))
    made["ctpad"] = (os.path.join(out, "ctpad.dcm"), padded)
    for name, file in (("rgb", "SC_rgb_jpeg_dcmd.dcm"), ("rgbplanar", "ExplVR_BigEnd.dcm")):
        made[name] = (os.path.join(TEST_FILES, file), pydicom.dcmread(os.path.join(TEST_FILES, file)))
    uniform = new_image(8, 8, 16, False, "MONOCHROME2")
    uniform.RescaleSlope, uniform.RescaleIntercept, uniform.RescaleType = 0.1, 0, "US"
    uniform.PixelData = numpy.ones((8, 8), numpy.uint16).tobytes()
    uniform.save_as(os.path.join(out, "uniform.dcm"), write_like_original=False)
    made["uniform"] = (os.path.join(out, "uniform.dcm"), uniform)
    flat = new_image(32, 32, 16, False, "MONOCHROME2")
    flat.RescaleSlope, flat.RescaleIntercept, flat.RescaleType = 0.1, 1000, "US"
    stored = numpy.full((32, 32), 40000, numpy.uint16)
    for i in range(12):
        stored[i * 11 % 32, i * 7 % 32] += 1 if i % 2 else -1
    flat.PixelData = stored.tobytes()
    flat.save_as(os.path.join(out, "nearflat.dcm"), write_like_original=False)
    made["nearflat"] = (os.path.join(out, "nearflat.dcm"), flat)
    return made


def values_of(ds):
    """Per pixel the value before the LUT, the mapped value and the padding mask."""
    a = ds.pixel_array
    if ds.SamplesPerPixel == 3:
        a = a.astype(numpy.int64)
        raw = (306 * a[..., 0] + 601 * a[..., 1] + 117 * a[..., 2]) >> 10
        return raw, raw.astype(numpy.float64), numpy.zeros(raw.shape, bool)
    raw = a.astype(numpy.int64)
    mapped = raw.astype(numpy.float64)
    if "RescaleSlope" in ds:
        mapped = raw * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
    pad = raw == int(ds.PixelPaddingValue) if "PixelPaddingValue" in ds else numpy.zeros(raw.shape, bool)
    return raw, mapped, pad


def area_case(name, ds, rect, mask):
    _, mapped, pad = values_of(ds)
    rows, columns = mapped.shape
    left, top, right, bottom = rect
    take = numpy.zeros(mapped.shape, bool)
    l, t, r, b = max(left, 0), max(top, 0), min(right, columns), min(bottom, rows)
    inside = l < r and t < b
    if inside:
        take[t:b, l:r] = True
        if mask is not None:
            stride = (right - left + 3) // 4 * 4
            m = numpy.frombuffer(mask, numpy.uint8).reshape(bottom - top, stride)
            take[t:b, l:r] &= m[t - top:b - top, l - left:r - left] != 0
    take &= ~pad
    v = mapped[take]
    n = v.size
    stats = (0, 0.0, 0.0, 0.0, 0.0, 0.0) if n == 0 else (n, v.sum(), v.min(), v.max(), v.mean(), v.std())
    hexmask = mask.hex() if mask is not None else "-"
    return "A %s %d %d %d %d %s %d %d %r %r %r %r %r" % ((name,) + tuple(rect) + (hexmask, int(inside)) + stats)


def walk(x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    steps = max(abs(dx), abs(dy))
    along_x = abs(dx) > abs(dy)
    step = (1 if dx > 0 else -1) if along_x else (1 if dy > 0 else -1)
    slope = 0.0 if steps == 0 else (dy if along_x else dx) / steps
    exact, walked = (float(y1), x1) if along_x else (float(x1), y1)
    for _ in range(steps + 1):
        other = int(numpy.floor(exact + 0.5))
        yield (walked, other) if along_x else (other, walked)
        walked += step
        exact += slope


def line_case(name, ds, line):
    _, mapped, pad = values_of(ds)
    rows, columns = mapped.shape
    samples = []
    for x, y in walk(*line):
        if x < 0 or y < 0 or x >= columns or y >= rows or pad[y, x]:
            samples.append(NO_SAMPLE)
        else:
            samples.append(float(mapped[y, x]))
    count = sum(1 for s in samples if s != NO_SAMPLE)
    return "L %s %d %d %d %d %d %s" % ((name,) + tuple(line) + (count, ",".join(repr(s) for s in samples)))


def main():
    out = sys.argv[1]
    rng = numpy.random.default_rng(69)
    lines = []
    for name, (path, ds) in fixtures(out).items():
        lines.append("F %s %s" % (name, path))
        rows, columns = int(ds.Rows), int(ds.Columns)
        rects = [(0, 0, columns, rows), (-5, -7, 9, 11), (columns - 6, rows - 4, columns + 9, rows + 3),
                 (columns, 0, columns + 4, 5), (3, 4, 3, 9)]
        for _ in range(6):
            left, top = (int(v) for v in rng.integers(-12, [columns, rows]))
            rects.append((left, top, left + int(rng.integers(1, 40)), top + int(rng.integers(1, 40))))
        for rect in rects:
            lines.append(area_case(name, ds, rect, None))
            width, height = rect[2] - rect[0], rect[3] - rect[1]
            if width > 0 and height > 0:
                stride = (width + 3) // 4 * 4
                mask = (rng.random((height, stride)) < 0.5).astype(numpy.uint8) * rng.integers(1, 256)
                lines.append(area_case(name, ds, rect, mask.astype(numpy.uint8).tobytes()))
        segments = [(0, 0, 3, 1), (5, 5, 5, 5), (-4, 2, columns + 3, 9), (columns - 1, rows + 2, 2, -3)]
        for _ in range(4):
            segments.append(tuple(int(v) for v in rng.integers(-10, [columns + 10, rows + 10] * 2)))
        for segment in segments:
            lines.append(line_case(name, ds, segment))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
