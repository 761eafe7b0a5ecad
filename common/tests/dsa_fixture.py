# Writes two small X-ray angiography multi-frames for the subtraction tests:
# xa8.dcm (8 bits, frames of 10, 13, a ramp, a ramp) and xa12.dcm (12 of 16
# bits, frames of 1200, 1000, 4095, a ramp), 4 rows of 5 columns each.
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

XA = "1.2.840.10008.5.1.4.1.1.12.1"


def write(path, frames, bits):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = XA
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = XA
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = "XA"
    ds.PatientName = "Subtraction^Test"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = len(frames)
    ds.Rows, ds.Columns = frames[0].shape
    ds.BitsAllocated = 8 if bits == 8 else 16
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    ds.PixelData = np.stack(frames).astype(np.uint8 if bits == 8 else np.uint16).tobytes()
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


ramp = np.arange(20).reshape(4, 5)
write(sys.argv[1] + "/xa8.dcm", [np.full((4, 5), 10), np.full((4, 5), 13), ramp * 7, ramp * 3 + 50], 8)
write(sys.argv[1] + "/xa12.dcm", [np.full((4, 5), 1200), np.full((4, 5), 1000), np.full((4, 5), 4095), ramp * 150], 12)
