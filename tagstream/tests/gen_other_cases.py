#!/usr/bin/python3
"""Writes where pydicom's big-endian sample files keep their OW values, with
the bytes that the little-endian original of the same data set holds.

One line per value:
    <big-endian file> <byte offset of the value> <length> <hex of the little-endian bytes>
pydicom's test files hold OW data only as pixel data: MR_small_bigendian.dcm
and MR_small_expb.dcm are MR_small.dcm saved big endian. Run with Debian's
python3, which has pydicom.
"""
import os
import sys

import pydicom

PIXEL_DATA = 0x7FE00010
PAIRS = [('MR_small_bigendian.dcm', 'MR_small.dcm'), ('MR_small_expb.dcm', 'MR_small.dcm')]


def main():
    folder = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'test_files')
    with open(sys.argv[1] + '.tmp', 'w') as out:
        for big, little in PAIRS:
            path = os.path.join(folder, big)
            raw = pydicom.dcmread(path).get_item(PIXEL_DATA)
            assert raw.VR == 'OW'
            expected = pydicom.dcmread(os.path.join(folder, little)).get_item(PIXEL_DATA).value
            out.write('%s %d %d %s\n' % (path, raw.value_tell, len(raw.value), expected.hex()))
    os.replace(sys.argv[1] + '.tmp', sys.argv[1])


if __name__ == '__main__':
    main()
