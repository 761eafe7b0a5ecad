#!/usr/bin/python3
"""What pydicom makes of the presentation values of a file, for the tests of
lookup tables, windows and palettes:

voi_peer.py modality FILE        one line per stored value of the image: value, mapped value
voi_peer.py modality FILE A B    the same for the values A to B
voi_peer.py voi FILE INDEX A B   apply_voi_lut of the values A to B with the INDEXth
                                 window or VOI LUT of the file: value, output
voi_peer.py windows FILE         the file's windows: 'lut first count bits explanation'
                                 per VOI LUT item, then 'window center width explanation'
voi_peer.py color FILE           apply_color_lut of every index of the palette: r g b
                                 (8-bit palettes as they are, 16-bit ones shifted down)
"""
import sys

import numpy
import pydicom
from pydicom.multival import MultiValue
from pydicom.pixel_data_handlers.util import apply_color_lut, apply_modality_lut, apply_voi_lut


def listed(value):
    if value is None:
        return []
    return list(value) if isinstance(value, (list, MultiValue)) else [value]


def modality(path, low=None, high=None):
    ds = pydicom.dcmread(path)
    if low is None:
        values = numpy.unique(ds.pixel_array)
    else:
        values = numpy.arange(int(low), int(high) + 1)
    mapped = apply_modality_lut(values, ds)
    for v, m in zip(values, mapped):
        print(int(v), repr(float(m)))


def voi(path, index, low, high):
    ds = pydicom.dcmread(path)
    values = numpy.arange(int(low), int(high) + 1, dtype=numpy.float64)
    out = apply_voi_lut(values, ds, index=int(index), prefer_lut='VOILUTSequence' in ds)
    for v, o in zip(values, out):
        print(int(v), repr(float(o)))


def windows(path):
    ds = pydicom.dcmread(path)
    for item in ds.get('VOILUTSequence', []):
        count, first, bits = item.LUTDescriptor
        print('lut', first, count or 65536, bits, item.get('LUTExplanation', ''))
    centers = listed(ds.get('WindowCenter'))
    widths = listed(ds.get('WindowWidth'))
    names = listed(ds.get('WindowCenterWidthExplanation'))
    for i in range(min(len(centers), len(widths))):
        print('window', repr(float(centers[i])), repr(float(widths[i])), names[i] if i < len(names) else '')


def palette_rgb(ds):
    bits = ds.RedPaletteColorLookupTableDescriptor[2]
    count = ds.RedPaletteColorLookupTableDescriptor[0] or 65536
    first = ds.RedPaletteColorLookupTableDescriptor[1]
    rgb = apply_color_lut(numpy.arange(first, first + count, dtype=numpy.uint16), ds)
    return rgb if bits == 8 else (rgb >> 8)


def color(path):
    for r, g, b in palette_rgb(pydicom.dcmread(path)):
        print(int(r), int(g), int(b))


if __name__ == '__main__':
    commands = {'modality': modality, 'voi': voi, 'windows': windows, 'color': color}
    commands[sys.argv[1]](*sys.argv[2:])
