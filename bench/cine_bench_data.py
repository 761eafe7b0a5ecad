#!/usr/bin/python3
"""A series of CT slices for the cine benchmark, written with pydicom.

cine_bench_data.py DIR COUNT
  writes DIR/ct0000.dcm .. : COUNT slices of 512x512 12-bit noise in 16 bits,
  rescaled by -1024, one series, positions 1 mm apart.
"""
import os
import sys

import numpy
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import CTImageStorage, ExplicitVRLittleEndian, generate_uid


def main(out, count):
    rng = numpy.random.default_rng(72)
    study, series = generate_uid(), generate_uid()
    for i in range(count):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = CTImageStorage
        meta.MediaStorageSOPInstanceUID = generate_uid()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds = Dataset()
        ds.file_meta = meta
        ds.SOPClassUID = CTImageStorage
        ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
        ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series
        ds.Modality = "CT"
        ds.InstanceNumber = i + 1
        ds.ImagePositionPatient = [0, 0, i]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.PixelSpacing = [0.7, 0.7]
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.Rows = ds.Columns = 512
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
        ds.RescaleIntercept, ds.RescaleSlope = -1024, 1
        ds.PixelData = rng.integers(0, 4096, (512, 512), dtype=numpy.uint16).tobytes()
        ds.save_as(os.path.join(out, "ct%04d.dcm" % i), write_like_original=False)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
