#!/usr/bin/python3
"""Writes the pixels of some of pydicom's test files as test cases for the
compression engines: per file the pixels that pydicom decodes (one frame,
little-endian, colour as three planes one after the other) and one manifest
line with rows, columns, bits allocated, bits stored, signedness and samples
per pixel.

Usage: gen_engine_cases.py OUTPUT_FOLDER
"""
import os
import sys

import numpy
import pydicom

FILES = [
    "CT_small.dcm",          # 128 x 128, 16-bit signed
    "MR_small.dcm",          # 64 x 64, 16-bit signed
    "image_dfl.dcm",         # 512 x 512, 8-bit, deflated data set
    "ExplVR_BigEnd.dcm",     # 60 x 80 RGB, one plane after the other
    "SC_rgb_small_odd.dcm",  # 3 x 3 RGB, interleaved
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")
    lines = []
    for name in FILES:
        ds = pydicom.dcmread(os.path.join(folder, name))
        array = ds.pixel_array
        array = array.astype(array.dtype.newbyteorder("<"))
        if ds.SamplesPerPixel > 1:
            array = array.transpose(2, 0, 1)  # planes
        stem = os.path.splitext(name)[0]
        with open(os.path.join(out, stem + ".pixels"), "wb") as f:
            f.write(numpy.ascontiguousarray(array).tobytes())
        lines.append("\t".join(str(v) for v in [
            stem, ds.Rows, ds.Columns, ds.BitsAllocated, ds.BitsStored, ds.PixelRepresentation,
            ds.SamplesPerPixel]))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
