"""pydicom as the peer of character sets in a study.

make FOLDER CHARSET PATIENT_NAME STUDY_DESCRIPTION
    Images of one study whose names and descriptions pydicom writes in the
    Specific Character Set: a CT (rescaled to Hounsfield units) and an MR,
    each 16 x 16 pixels of 12 bits stored, as a modality would send them.
    CHARSET is the value of (0008,0005), "\\" between values, empty for none;
    the names are given in UTF-8. Writes FOLDER/ct.dcm and FOLDER/mr.dcm.
names FILE...
    For each file (a DICOMDIR: each of its records) a line of what pydicom
    decodes: Specific Character Set, Patient's Name and Study Description,
    separated by " | ", in UTF-8; "-" for a value that is absent.
"""
import sys

import numpy
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

CT = "1.2.840.10008.5.1.4.1.1.2"
MR = "1.2.840.10008.5.1.4.1.1.4"


def image(charset, name, description, sop_class, modality, series, number, first, step):
    ds = Dataset()
    if charset:
        values = charset.split("\\")
        ds.SpecificCharacterSet = values if len(values) > 1 else values[0]
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = "2.25.7100%d" % number
    ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
    ds.StudyDate = "20240105"
    ds.StudyTime = "101500"
    ds.SeriesDate = "20240105"
    ds.SeriesTime = "101600"
    ds.AccessionNumber = "ACC71"
    ds.Modality = modality
    ds.Manufacturer = "pydicom"
    ds.ReferringPhysicianName = "Referring^Doc"
    ds.StudyDescription = description
    ds.SeriesDescription = description
    ds.PatientName = name
    ds.PatientID = "PID71"
    ds.PatientBirthDate = "19700101"
    ds.PatientSex = "O"
    ds.StudyInstanceUID = "2.25.710"
    ds.SeriesInstanceUID = series
    ds.StudyID = "S71"
    ds.SeriesNumber = number
    ds.AcquisitionNumber = 1
    ds.Laterality = ""
    ds.PatientPosition = "HFS"
    ds.InstanceNumber = 1
    ds.PatientOrientation = ["L", "P"]
    ds.ImagePositionPatient = [0, 0, 5 * number]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.FrameOfReferenceUID = "2.25.719"
    ds.PositionReferenceIndicator = ""
    ds.SliceThickness = 5
    ds.PixelSpacing = [0.7, 0.7]
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = 16
    ds.Columns = 16
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    if modality == "CT":
        ds.KVP = 120
        ds.RescaleIntercept = -1024
        ds.RescaleSlope = 1
        ds.WindowCenter = 40
        ds.WindowWidth = 400
    else:
        ds.ScanningSequence = "SE"
        ds.SequenceVariant = "NONE"
        ds.ScanOptions = ""
        ds.MRAcquisitionType = "2D"
        ds.RepetitionTime = 500
        ds.EchoTime = 20
        ds.EchoTrainLength = 1
        ds.WindowCenter = 2000
        ds.WindowWidth = 3000
    ds.PixelData = (first + step * numpy.arange(256, dtype=numpy.uint16)).astype("<u2").tobytes()
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = ds.SOPClassUID
    meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    return ds


def make(folder, charset, name, description):
    image(charset, name, description, CT, "CT", "2.25.711", 1, 724, 3).save_as(
        folder + "/ct.dcm", write_like_original=False)
    image(charset, name, description, MR, "MR", "2.25.712", 2, 0, 16).save_as(
        folder + "/mr.dcm", write_like_original=False)


def line(ds):
    def text(keyword):
        if keyword not in ds:
            return "-"
        value = ds.data_element(keyword).value
        if isinstance(value, pydicom.multival.MultiValue):
            return "\\".join(str(v) for v in value)
        return str(value)
    return " | ".join(text(k) for k in ("SpecificCharacterSet", "PatientName", "StudyDescription"))


def names(paths):
    out = []
    for path in paths:
        ds = pydicom.dcmread(path)
        if "DirectoryRecordSequence" in ds:
            out.extend(r.DirectoryRecordType + ": " + line(r) for r in ds.DirectoryRecordSequence)
        else:
            out.append(line(ds))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


def main():
    if sys.argv[1] == "make":
        make(*sys.argv[2:6])
    else:
        names(sys.argv[2:])


main()
