#!/usr/bin/python3
"""Writes the uncompressed pixel data of some of pydicom's test files as test
cases for the codec tests: per file the value of Pixel Data as stored, the
pixels that pydicom decodes from it (little-endian, in the file's sample
order) where pydicom decodes them in that order, and one manifest line with
the pixel description and the frame length pydicom expects.

Usage: gen_pixel_cases.py OUTPUT_FOLDER
"""
import os
import sys
import warnings

import numpy
import pydicom
from pydicom.pixel_data_handlers.util import get_expected_length

FILES = [
    "MR_small.dcm",                       # Explicit VR Little Endian
    "MR_small_implicit.dcm",              # Implicit VR Little Endian
    "MR_small_bigendian.dcm",             # Explicit VR Big Endian, OW
    "CT_small.dcm",
    "ExplVR_BigEnd.dcm",                  # Explicit VR Big Endian, OB, RGB per plane
    "SC_rgb_small_odd.dcm",               # odd length, padded
    "SC_ybr_full_422_uncompressed.dcm",   # 4:2:2, which pydicom expands
]


def stored_order_pixels(ds):
    """pydicom's pixels in the order in which the file stores them, or None
    where pydicom gives them in another form (4:2:2 expanded)."""
    if ds.PhotometricInterpretation in ("YBR_FULL_422", "YBR_PARTIAL_422"):
        return None
    frames = int(ds.get("NumberOfFrames", 1) or 1)
    array = ds.pixel_array
    array = array.astype(array.dtype.newbyteorder("<"))
    if frames == 1:
        array = array[numpy.newaxis, ...]
    if ds.SamplesPerPixel > 1 and ds.get("PlanarConfiguration", 0) == 1:
        array = array.transpose(0, 3, 1, 2)
    return numpy.ascontiguousarray(array).tobytes()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")
    lines = []
    for name in FILES:
        ds = pydicom.dcmread(os.path.join(folder, name))
        stem = os.path.splitext(name)[0]
        with open(os.path.join(out, stem + ".raw"), "wb") as f:
            f.write(ds.PixelData)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            pixels = stored_order_pixels(ds)
        if pixels is not None:
            with open(os.path.join(out, stem + ".pixels"), "wb") as f:
                f.write(pixels)
        # The toolkit reads words of a big-endian stream swapped; OB stays.
        swap = not ds.is_little_endian and ds["PixelData"].VR != "OB"
        frames = int(ds.get("NumberOfFrames", 1) or 1)
        lines.append("\t".join(str(v) for v in [
            stem, ds.file_meta.TransferSyntaxUID, ds.Rows, ds.Columns, ds.BitsAllocated, ds.BitsStored,
            ds.HighBit, ds.PixelRepresentation, ds.SamplesPerPixel, ds.PhotometricInterpretation,
            ds.get("PlanarConfiguration", 0), frames, get_expected_length(ds, "bytes") // frames,
            int(swap), int(pixels is not None)]))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
