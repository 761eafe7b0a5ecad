#!/usr/bin/python3
"""Writes CT images of a few studies and series with pydicom, as a modality
would send them: make_studies.py <folder> <count> [studies] [series per study].
Each image has a pixel matrix of 8 by 8 and values of its own."""
import os
import sys

from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

folder, count = sys.argv[1], int(sys.argv[2])
studies = int(sys.argv[3]) if len(sys.argv) > 3 else 2
series = int(sys.argv[4]) if len(sys.argv) > 4 else 2
root = "1.2.826.0.1.3680043.2.1125.77.%d" % os.getpid()
os.makedirs(folder, exist_ok=True)
for i in range(count):
    study, rest = divmod(i % (studies * series), series)
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
    meta.MediaStorageSOPInstanceUID = "%s.%d.%d.%d" % (root, study, rest, i)
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(None, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = "%s.%d" % (root, study)
    ds.SeriesInstanceUID = "%s.%d.%d" % (root, study, rest)
    ds.PatientName = "Receive^Patient%d" % study
    ds.PatientID = "RCV%d" % study
    ds.StudyID = str(study + 1)
    ds.StudyDate = "20250301"
    ds.Modality = "CT"
    ds.SeriesNumber = rest + 1
    ds.InstanceNumber = i + 1
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = ds.Columns = 8
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    ds.PixelData = bytes((i + k) % 256 for k in range(128))
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(os.path.join(folder, "img%05d.dcm" % i), write_like_original=False)
