#!/usr/bin/python3
"""Helpers of the 12-bit colour JPEG tests.

  colour12.py source OUTPUT WIDTH HEIGHT
      Writes a secondary capture of 12-bit RGB samples in 16-bit words,
      colour by pixel, uncompressed: smooth ramps over the whole range with
      a few sharp edges.
  colour12.py frame FILE OUTPUT
      Writes the first frame of FILE's encapsulated pixel data to OUTPUT.
"""
import sys

import numpy
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import generate_pixel_data_frame
from pydicom.uid import ExplicitVRLittleEndian


def source(output, width, height):
    y, x = numpy.mgrid[0:height, 0:width].astype(numpy.float64)
    red = x / max(width - 1, 1) * 4095
    green = y / max(height - 1, 1) * 4095
    blue = 2047.5 + 2047.5 * numpy.sin(x / 7.0) * numpy.cos(y / 5.0)
    picture = numpy.stack([red, green, blue], axis=-1)
    # A bright square with sharp edges.
    picture[height // 4:height // 2, width // 4:width // 2] = [4095, 300, 3800]
    pixels = numpy.clip(numpy.rint(picture), 0, 4095).astype("<u2")

    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.file_meta.MediaStorageSOPInstanceUID = "2.25.1207"
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = "2.25.1207"
    ds.StudyInstanceUID = "2.25.1208"
    ds.SeriesInstanceUID = "2.25.1209"
    ds.PatientName = "Colour^Twelve"
    ds.PatientID = "C12"
    ds.Modality = "OT"
    ds.ConversionType = "WSD"
    ds.Rows = height
    ds.Columns = width
    ds.SamplesPerPixel = 3
    ds.PhotometricInterpretation = "RGB"
    ds.PlanarConfiguration = 0
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    ds.PixelData = pixels.tobytes()
    ds.save_as(output, write_like_original=False)


def frame(path, output):
    ds = pydicom.dcmread(path)
    frames = int(ds.get("NumberOfFrames", 1) or 1)
    with open(output, "wb") as f:
        f.write(next(generate_pixel_data_frame(ds.PixelData, frames)))


if __name__ == "__main__":
    if sys.argv[1] == "source":
        source(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "frame":
        frame(sys.argv[2], sys.argv[3])
    else:
        sys.exit(2)
