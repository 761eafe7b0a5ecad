# Writes the multi-frames of the application viewport's tests into the given
# folder, 6 frames of 8 x 8 pixels, 12 bits stored, each frame a ramp
# raised by 300 per frame:
#   xa.dcm      XA without a mask subtraction description
#   xa_sub.dcm  XA recommended for subtracted viewing, one mask (frame 1 for 2 to 6)
#   xa_two.dcm  XA with two range masks (1 for 2 to 3, 4 for 5 to 6)
#   ct.dcm      the same pixels as CT
#   ct12.dcm    as ct.dcm with 12 frames
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

XA = "1.2.840.10008.5.1.4.1.1.12.1"
CT = "1.2.840.10008.5.1.4.1.1.2"


def item(mask_frames, frame_range):
    it = Dataset()
    it.MaskOperation = "AVG_SUB"
    it.MaskFrameNumbers = mask_frames
    it.ApplicableFrameRange = frame_range
    return it


def write(path, modality, sop_class, items=None, recommended=None, frames=6):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = modality
    ds.PatientName = "Viewport^Test"
    ds.PatientID = "LV110"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = frames
    ds.Rows, ds.Columns = 8, 8
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
    ramp = np.arange(64).reshape(8, 8) * 10
    ds.PixelData = np.stack([ramp + 300 * f for f in range(frames)]).astype(np.uint16).tobytes()
    if items:
        ds.MaskSubtractionSequence = items
    if recommended:
        ds.RecommendedViewingMode = recommended
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


out = sys.argv[1]
write(out + "/xa.dcm", "XA", XA)
write(out + "/xa_sub.dcm", "XA", XA, [item([1], [2, 6])], "SUB")
write(out + "/xa_two.dcm", "XA", XA, [item([1], [2, 3]), item([4], [5, 6])])
write(out + "/ct.dcm", "CT", CT)
write(out + "/ct12.dcm", "CT", CT, frames=12)
