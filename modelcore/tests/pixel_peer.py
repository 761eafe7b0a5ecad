#!/usr/bin/python3
"""What pydicom and numpy make of pixel data, for the image tests:

pixel_peer.py frames FILE OUT   pixel_array of every frame, little-endian, into OUT
pixel_peer.py norm RAW ALLOCATED STORED HIGH SIGNED OUT
                                 grey samples of RAW with the stored bits moved to
                                 the bottom of their words, sign-extended when
                                 signed, in bytes when 8 bits or fewer are stored
pixel_peer.py rgb FILE OUT      pixel_array of the first frame in RGB by
                                 convert_color_space, 8-bit triples, into OUT
pixel_peer.py geometry FILE...  one line per file: rows, columns, pixel spacing,
                                 aspect ratio, position, orientation ('-' for none)
"""
import sys

import numpy
import pydicom


def frames(path, out):
    arr = pydicom.dcmread(path).pixel_array
    with open(out, 'wb') as f:
        f.write(arr.astype(arr.dtype.newbyteorder('<')).tobytes())


def norm(raw, allocated, stored, high, signed, out):
    allocated, stored, high, signed = int(allocated), int(stored), int(high), signed == '1'
    kind = numpy.uint8 if allocated == 8 else numpy.uint16
    words = numpy.frombuffer(open(raw, 'rb').read(), dtype=numpy.dtype(kind).newbyteorder('<')).astype(kind)
    up = allocated - high - 1
    moved = (words << kind(up)).astype(kind)
    if signed:
        moved = moved.view(numpy.int8 if allocated == 8 else numpy.int16)
    result = moved >> (allocated - stored)
    if stored <= 8 and allocated == 16:
        result = result.astype(numpy.int8 if signed else numpy.uint8)
    with open(out, 'wb') as f:
        f.write(result.astype(result.dtype.newbyteorder('<')).tobytes())


def rgb(path, out):
    from pydicom.pixel_data_handlers.util import convert_color_space
    ds = pydicom.dcmread(path)
    arr = ds.pixel_array
    photo = ds.PhotometricInterpretation
    # pixel_array hands 4:2:2 data out at full resolution already.
    if photo == 'YBR_FULL_422':
        photo = 'YBR_FULL'
    if photo != 'RGB':
        arr = convert_color_space(arr, photo, 'RGB')
    with open(out, 'wb') as f:
        f.write(arr.astype(numpy.uint8).tobytes())


def values(ds, keyword):
    value = ds.get(keyword)
    if value is None:
        return '-'
    if isinstance(value, (list, pydicom.multival.MultiValue)):
        return '\\'.join(repr(float(v)) for v in value)
    return repr(float(value))


def geometry(paths):
    for path in paths:
        try:
            ds = pydicom.dcmread(path)
        except pydicom.errors.InvalidDicomError:
            continue
        if 'Rows' not in ds:
            continue
        fields = [path, str(ds.Rows), str(ds.Columns)]
        fields += [values(ds, k) for k in ('PixelSpacing', 'PixelAspectRatio', 'ImagePositionPatient',
                                           'ImageOrientationPatient')]
        print('\t'.join(fields))


if __name__ == '__main__':
    command = sys.argv[1]
    if command == 'frames':
        frames(*sys.argv[2:4])
    elif command == 'rgb':
        rgb(*sys.argv[2:4])
    elif command == 'norm':
        norm(*sys.argv[2:8])
    else:
        geometry(sys.argv[2:])
