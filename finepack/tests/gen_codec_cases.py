#!/usr/bin/python3
"""Writes what numpy expects of the progressive decoding of two images: the
coarsest image of the multi-resolution stream (each level's average, with
floor rounding, of the 2x2 blocks of the level before) and that image
enlarged back to full size by repeating each of its pixels over its block.

Images: pydicom's CT_small (16-bit signed, one level) and image_dfl (8-bit,
widened to 16-bit unsigned; three levels), each written as 16-bit
little-endian samples: <name>.source, <name>.coarse, <name>.enlarged.

Usage: gen_codec_cases.py OUTPUT_FOLDER
"""
import os
import sys

import numpy
import pydicom


def average(a):
    top = (a[0::2, 0::2] + a[0::2, 1::2]) >> 1
    bottom = (a[1::2, 0::2] + a[1::2, 1::2]) >> 1
    return (top + bottom) >> 1


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")
    for name, dtype, levels in [("CT_small", "<i2", 1), ("image_dfl", "<u2", 3)]:
        pixels = pydicom.dcmread(os.path.join(folder, name + ".dcm")).pixel_array.astype(numpy.int64)
        coarse = pixels
        for _ in range(levels):
            coarse = average(coarse)
        scale = 2 ** levels
        enlarged = numpy.repeat(numpy.repeat(coarse, scale, axis=0), scale, axis=1)
        for suffix, array in [("source", pixels), ("coarse", coarse), ("enlarged", enlarged)]:
            with open(os.path.join(out, "%s.%s" % (name, suffix)), "wb") as f:
                f.write(numpy.ascontiguousarray(array.astype(dtype)).tobytes())
    with open(os.path.join(out, "done.txt"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
