#!/usr/bin/python3
"""Helpers of the BaseJfif peer tests.

  jpeg_dicom.py wrap SOURCE FRAME SYNTAX PHOTOMETRIC OUTPUT
      OUTPUT is SOURCE with its pixel data replaced by the encapsulated
      stream FRAME in transfer syntax SYNTAX, and the interpretation and
      lossy compression marks of the new encoding.
  jpeg_dicom.py pixels FILE OUTPUT
      Writes the decoded pixels of FILE (native) to OUTPUT: little-endian,
      colour by pixel; prints the interpretation.
"""
import sys

import numpy
import pydicom
from pydicom.encaps import encapsulate
from pydicom.uid import UID


def wrap(source, frame, syntax, photometric, output):
    ds = pydicom.dcmread(source)
    with open(frame, "rb") as f:
        stream = f.read()
    ds.file_meta.TransferSyntaxUID = UID(syntax)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.PixelData = encapsulate([stream])
    ds["PixelData"].VR = "OB"
    ds["PixelData"].is_undefined_length = True
    ds.PhotometricInterpretation = photometric
    if ds.SamplesPerPixel > 1:
        ds.PlanarConfiguration = 0
    ds.LossyImageCompression = "01"
    ds.save_as(output, write_like_original=False)


def pixels(path, output):
    ds = pydicom.dcmread(path)
    array = ds.pixel_array
    with open(output, "wb") as f:
        f.write(numpy.ascontiguousarray(array.astype(array.dtype.newbyteorder("<"))).tobytes())
    print(ds.PhotometricInterpretation)


if __name__ == "__main__":
    if sys.argv[1] == "wrap":
        wrap(*sys.argv[2:7])
    elif sys.argv[1] == "pixels":
        pixels(*sys.argv[2:4])
    else:
        sys.exit(2)
