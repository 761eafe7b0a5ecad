#!/usr/bin/python3
"""Writes the palettes that the workstation ships as palette text files:
one file per colour palette of pydicom's palettes/*.dcm, its colours as
pydicom's apply_color_lut gives them (16-bit entries shifted down to 8 bits).

gen_palettes.py OUTDIR

The header layout: line 1 " ID: <palette UID>", line 4 " Name: '<name>'",
line 11 " ColorList:", then one line " '#RRGGBB' @ <position 0..1>" per colour.
"""
import os
import sys

import numpy
import pydicom
from pydicom.data import get_palette_files
from pydicom.pixel_data_handlers.util import apply_color_lut


def colours(ds):
    count, first, bits = ds.RedPaletteColorLookupTableDescriptor
    count = count or 65536
    rgb = apply_color_lut(numpy.arange(first, first + count, dtype=numpy.uint16), ds)
    return rgb if bits == 8 else (rgb >> 8)


def write(path, outdir):
    ds = pydicom.dcmread(path)
    rgb = colours(ds)
    name = str(ds.get('ContentDescription', '') or ds.get('ContentLabel', '')).replace("'", '')
    base = os.path.splitext(os.path.basename(path))[0]
    lines = [' ID: %s' % ds.PaletteColorLookupTableUID, ' Source: pydicom palettes/%s' % os.path.basename(path),
             ' Entries: %d' % len(rgb), " Name: '%s'" % name, ' Interpolated: yes', '', '', '', '', '',
             ' ColorList:']
    last = max(len(rgb) - 1, 1)
    lines += [" '#%02X%02X%02X' @ %.6f" % (r, g, b, i / last) for i, (r, g, b) in enumerate(rgb)]
    with open(os.path.join(outdir, base + '.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    for path in sorted(get_palette_files('*.dcm')):
        write(path, outdir)


if __name__ == '__main__':
    main(sys.argv[1])
