#!/usr/bin/env python3
"""Writes a colour-table directory from pydicom's palette IODs.

usage: palette_fixture.py DIRECTORY EXPECTED

Each palette becomes a text file of a name line and one "r, g, b" line per
entry, as pydicom applies the palette to the values it maps (segmented
palettes expanded by pydicom). EXPECTED lists, per file, the
name line and every entry, for the test to compare with what it reads.
Beside them: an unreadable file and a sub-folder whose palette is no part
of the directory.
"""
import os
import sys

import numpy as np
import pydicom
from pydicom.data import get_palette_files
from pydicom.pixel_data_handlers.util import apply_color_lut

FILES = {"C.txt": "hotiron.dcm", "a.txt": "pet.dcm", "b.txt": "spring.dcm"}


def entries(name):
    ds = pydicom.dcmread(get_palette_files(name)[0])
    count, first, bits = ds.RedPaletteColorLookupTableDescriptor
    count = count or 65536
    rgb = apply_color_lut(np.arange(first, first + count), ds)
    if bits == 16:
        rgb = rgb >> 8
    return ds.ContentLabel, [tuple(int(c) for c in row) for row in rgb]


def write_palette(path, label, colours):
    with open(path, "w") as f:
        f.write(label + "\n")
        for r, g, b in colours:
            f.write("%d, %d, %d\n" % (r, g, b))


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "sub"), exist_ok=True)
    with open(sys.argv[2], "w") as expected:
        for file_name, source in FILES.items():
            label, colours = entries(source)
            write_palette(os.path.join(out, file_name), label, colours)
            expected.write("%s\t%s\t%s\n" % (file_name, label, ";".join("%d,%d,%d" % c for c in colours)))
    label, colours = entries("winter.dcm")
    write_palette(os.path.join(out, "sub", "d.txt"), label, colours)
    with open(os.path.join(out, "broken.txt"), "w") as f:
        f.write("this is no palette\nat all\n")


if __name__ == "__main__":
    main()
