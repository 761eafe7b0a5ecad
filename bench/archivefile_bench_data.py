#!/usr/bin/env python3
"""Writes the archive file benchmark's two files into a folder: a PACS
archive image file of 200 frames of 512 x 512 16-bit pixels laid out as the
archive format has it (Explicit VR Big Endian, (7FD1,1010) SL 0, (7FD1,1020)
UL offsets, Pixel Data OB of explicit length), and its standard little-endian
copy with the same pixels."""
import os
import sys

import numpy as np
from pydicom.dataset import Dataset

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archlink", "tests"))
import explicitsave  # noqa: E402

out = sys.argv[1]
frames, rows, cols = 200, 512, 512
y, x = np.mgrid[0:rows, 0:cols]
frame = ((x * 3 + y * 5) % 4096).astype(np.uint16)


def dataset():
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = "1.2.826.0.1.3680043.10.1101.9"
    ds.Modality = "OT"
    ds.PatientName = "Archive^Bench"
    ds.PatientID = "AR101"
    ds.StudyInstanceUID = "1.2.826.0.1.3680043.10.1101.10"
    ds.SeriesInstanceUID = "1.2.826.0.1.3680043.10.1101.11"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = frames
    ds.Rows = rows
    ds.Columns = cols
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    return ds


def save(ds, path, ts, little):
    explicitsave.save(ds, path, ts, little, "1.2.826.0.1.3680043.10.1101")


archive = dataset()
archive.add_new(0x7FD11010, "SL", 0)
archive.add_new(0x7FD11020, "UL", [i * rows * cols * 2 for i in range(frames)])
archive.add_new(0x7FE00010, "OB", np.tile(frame.astype(">u2"), (frames, 1, 1)).tobytes())
save(archive, os.path.join(out, "archive.dcm"), "1.2.840.10008.1.2.2", False)
little = dataset()
little.add_new(0x7FE00010, "OW", np.tile(frame.astype("<u2"), (frames, 1, 1)).tobytes())
save(little, os.path.join(out, "little.dcm"), "1.2.840.10008.1.2.1", True)
