# Writes one study of three series into the given folder, all in one frame
# of reference, 8 x 8 pixels each:
#   ax1.dcm, ax2.dcm     axial slices at z 0 and z 20 (series 1)
#   cor1..3.dcm          coronal slices at y -2, 0, 2 reaching from z 5 to
#                        z -2: they cut the axial slice at z 0 only (series 2)
#   sag1..3.dcm          sagittal slices at x -2, 0, 2 reaching from z 40 to
#                        z -30: they cut both axial slices (series 3)
# With a count n as the second argument, also many1..n.dcm: one sagittal
# slice per series, series 4 to n + 3, each cutting both axial slices.
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

CT = "1.2.840.10008.5.1.4.1.1.2"
STUDY = generate_uid()
FRAME = generate_uid()
COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 0
SERIES = [generate_uid() for _ in range(3 + COUNT)]


def write(path, number, instance, orientation, position, spacing):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = CT
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = CT
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = STUDY
    ds.SeriesInstanceUID = SERIES[number - 1]
    ds.SeriesNumber = number
    ds.InstanceNumber = instance
    ds.FrameOfReferenceUID = FRAME
    ds.Modality = "CT"
    ds.PatientName = "Cutline^Test"
    ds.PatientID = "LV175"
    ds.ImageOrientationPatient = orientation
    ds.ImagePositionPatient = position
    ds.PixelSpacing = spacing
    ds.SliceThickness = 1
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows, ds.Columns = 8, 8
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
    ds.PixelData = (np.arange(64).reshape(8, 8) * 40).astype(np.uint16).tobytes()
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


out = sys.argv[1]
for i, z in enumerate([0, 20]):
    write(f"{out}/ax{i + 1}.dcm", 1, i + 1, [1, 0, 0, 0, 1, 0], [-4, -4, z], [1, 1])
for i, y in enumerate([-2, 0, 2]):
    write(f"{out}/cor{i + 1}.dcm", 2, i + 1, [1, 0, 0, 0, 0, -1], [-4, y, 5], [1, 1])
for i, x in enumerate([-2, 0, 2]):
    write(f"{out}/sag{i + 1}.dcm", 3, i + 1, [0, 1, 0, 0, 0, -1], [x, -4, 40], [10, 1])
for i in range(COUNT):
    write(f"{out}/many{i + 1}.dcm", 4 + i, 1, [0, 1, 0, 0, 0, -1], [-3 + 6 * i / max(COUNT, 1), -4, 40], [10, 1])
