#!/usr/bin/python3
"""What pydicom makes of overlay planes, for the overlay tests:

overlay_peer.py plane FILE GROUP OUT [WIDTH]
                         overlay_array of the group (hexadecimal), one byte per
                         pixel, every frame, each row cut to WIDTH when given
overlay_peer.py embedded FILE BIT OUT
                         bit BIT of every sample of pixel_array, one byte per
                         pixel, every frame
"""
import sys

import numpy
import pydicom


def plane(path, group, out, width=None):
    arr = pydicom.dcmread(path).overlay_array(int(group, 16))
    if width is not None:
        arr = arr[..., :int(width)]
    with open(out, 'wb') as f:
        f.write(numpy.ascontiguousarray(arr).astype(numpy.uint8).tobytes())


def embedded(path, bit, out):
    arr = pydicom.dcmread(path).pixel_array.astype(numpy.uint32)
    with open(out, 'wb') as f:
        f.write(((arr >> int(bit)) & 1).astype(numpy.uint8).tobytes())


if __name__ == '__main__':
    if sys.argv[1] == 'plane':
        plane(*sys.argv[2:])
    elif sys.argv[1] == 'embedded':
        embedded(*sys.argv[2:5])
    else:
        sys.exit('unknown command ' + sys.argv[1])
