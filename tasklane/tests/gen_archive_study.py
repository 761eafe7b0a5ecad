#!/usr/bin/env python3
"""Files of the archive loading tests, written by pydicom.

  gen_archive_study.py make DIR STUDY   two CT images (16-bit signed, one
                                        series) and a three-frame byte
                                        secondary capture (another series)
                                        of the study, as DIR/ct1.dcm,
                                        DIR/ct2.dcm and DIR/sc.dcm
  gen_archive_study.py raw FILE OUT     the pixels of FILE as pydicom reads
                                        them, to OUT
"""
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian


def image(study, series, number, sop_class, instance, modality, pixels):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.MediaStorageSOPClassUID = sop_class
    ds.file_meta.MediaStorageSOPInstanceUID = instance
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.SOPClassUID, ds.SOPInstanceUID = sop_class, instance
    ds.PatientName, ds.PatientID, ds.PatientBirthDate, ds.PatientSex = "Archive^Ann", "P147", "19700101", "F"
    ds.StudyInstanceUID, ds.StudyDate, ds.StudyTime, ds.StudyID = study, "20261218", "101500", "S147"
    ds.AccessionNumber, ds.ReferringPhysicianName = "A147", ""
    ds.SeriesInstanceUID, ds.SeriesNumber, ds.Modality = series, number, modality
    ds.InstanceNumber = instance.rsplit(".", 1)[1]
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.Rows, ds.Columns = pixels.shape[-2:]
    ds.BitsAllocated = ds.BitsStored = pixels.dtype.itemsize * 8
    ds.HighBit = ds.BitsStored - 1
    ds.PixelRepresentation = 1 if pixels.dtype.kind == "i" else 0
    if pixels.ndim == 3:
        ds.NumberOfFrames = pixels.shape[0]
    ds.PixelData = pixels.tobytes()
    return ds


def make(folder, study):
    ct_class, sc_class = "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.7.2"
    for n in (1, 2):
        pixels = (np.arange(16 * 12, dtype=np.int16).reshape(16, 12) * 37 - 2000 + n * 100).astype(np.int16)
        ds = image(study, study + ".10", 1, ct_class, "%s.10.%d" % (study, n), "CT", pixels)
        ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
        ds.RescaleIntercept, ds.RescaleSlope = -1024, 1
        ds.PixelSpacing, ds.SliceThickness = [0.5, 0.5], 1
        ds.ImagePositionPatient, ds.ImageOrientationPatient = [0, 0, n], [1, 0, 0, 0, 1, 0]
        ds.save_as("%s/ct%d.dcm" % (folder, n), write_like_original=False)
    frames = (np.arange(3 * 8 * 10, dtype=np.uint8).reshape(3, 8, 10) * 3).astype(np.uint8)
    ds = image(study, study + ".20", 2, sc_class, study + ".20.1", "OT", frames)
    ds.ConversionType = "WSD"
    ds.save_as("%s/sc.dcm" % folder, write_like_original=False)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        with open(sys.argv[3], "wb") as out:
            out.write(pydicom.dcmread(sys.argv[2]).pixel_array.tobytes())
