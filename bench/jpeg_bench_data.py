#!/usr/bin/python3
"""Writes the inputs of jpeg_bench into a folder: ct512.pgm, pydicom's CT
(CT_small.dcm) windowed to 8 bits (-160 to 240 HU) and scaled up bilinearly
to 512 x 512; ct512.jpg, that image as cjpeg -quality 75 writes it; and
ext.jpg, the 12-bit frame of pydicom's JPGExtended.dcm.

Usage: jpeg_bench_data.py FOLDER
"""
import os
import subprocess
import sys

import numpy
import pydicom
from pydicom.encaps import generate_pixel_data_frame

FILES = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")


def main():
    out = sys.argv[1]
    ds = pydicom.dcmread(os.path.join(FILES, "CT_small.dcm"))
    hu = ds.pixel_array.astype(numpy.float64) * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
    grey = numpy.clip((hu + 160.0) / 400.0 * 255.0, 0, 255)
    x = numpy.linspace(0, grey.shape[0] - 1, 512)
    i0 = numpy.floor(x).astype(int)
    i1 = numpy.minimum(i0 + 1, grey.shape[0] - 1)
    f = x - i0
    rows = grey[i0, :] * (1 - f)[:, None] + grey[i1, :] * f[:, None]
    image = rows[:, i0] * (1 - f)[None, :] + rows[:, i1] * f[None, :]
    pgm = os.path.join(out, "ct512.pgm")
    with open(pgm, "wb") as f:
        f.write(b"P5 512 512 255\n" + image.astype(numpy.uint8).tobytes())
    subprocess.run(["cjpeg", "-quality", "75", "-outfile", os.path.join(out, "ct512.jpg"), pgm], check=True)
    ext = pydicom.dcmread(os.path.join(FILES, "JPGExtended.dcm"))
    with open(os.path.join(out, "ext.jpg"), "wb") as f:
        f.write(next(generate_pixel_data_frame(ext.PixelData, 1)))


if __name__ == "__main__":
    main()
