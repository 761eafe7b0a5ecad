"""Data sets for the worklist control's tests, made from pydicom's samples.

make OUT: ct.dcm is CT_small, mr.dcm is MR_small with the patient 123
DOE^JOHN; each without its pixels, with its modality as Modalities in Study
and the study's UID as the work-list identifier's study key text.
mr-series2.dcm is a second series of mr.dcm's study and mr-image2.dcm a
second image of mr.dcm's series, with UIDs derived from the originals.
xa.dcm is CT_small made an angiography image of a study of its own (patient
456 ROE^JANE) whose Modalities in Study are CT and XA.
"""
import copy
import os
import sys

import pydicom
from pydicom.data import get_testdata_file
from pydicom.uid import generate_uid


def save(ds, path):
    # Programs that make the same sets run at once: a reader sees the old
    # file or the new one, never a part.
    part = "%s.%d.part" % (path, os.getpid())
    ds.save_as(part, write_like_original=False)
    os.replace(part, path)


def make(out):
    os.makedirs(out, exist_ok=True)
    for name, sample, patient in (("ct", "CT_small.dcm", None), ("mr", "MR_small.dcm", ("123", "DOE^JOHN"))):
        ds = pydicom.dcmread(get_testdata_file(sample))
        if "PixelData" in ds:
            del ds.PixelData
        ds.ModalitiesInStudy = ds.Modality
        if patient:
            ds.PatientID, ds.PatientName = patient
        save(ds, os.path.join(out, name + ".dcm"))
        if name == "mr":
            series2 = copy.deepcopy(ds)
            series2.SeriesInstanceUID = generate_uid(entropy_srcs=[ds.SeriesInstanceUID, "series 2"])
            series2.SOPInstanceUID = generate_uid(entropy_srcs=[ds.SOPInstanceUID, "series 2"])
            series2.SeriesNumber = int(ds.SeriesNumber) + 1
            series2.file_meta.MediaStorageSOPInstanceUID = series2.SOPInstanceUID
            save(series2, os.path.join(out, "mr-series2.dcm"))
            image2 = copy.deepcopy(ds)
            image2.SOPInstanceUID = generate_uid(entropy_srcs=[ds.SOPInstanceUID, "image 2"])
            image2.InstanceNumber = int(ds.InstanceNumber) + 1
            image2.file_meta.MediaStorageSOPInstanceUID = image2.SOPInstanceUID
            save(image2, os.path.join(out, "mr-image2.dcm"))
    xa = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
    del xa.PixelData
    xa.Modality = "XA"
    xa.ModalitiesInStudy = ["CT", "XA"]
    xa.PatientID, xa.PatientName = "456", "ROE^JANE"
    for name in ("StudyInstanceUID", "SeriesInstanceUID", "SOPInstanceUID"):
        setattr(xa, name, generate_uid(entropy_srcs=[getattr(xa, name), "angiography"]))
    xa.file_meta.MediaStorageSOPInstanceUID = xa.SOPInstanceUID
    save(xa, os.path.join(out, "xa.dcm"))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "make":
        sys.exit(__doc__)
    make(sys.argv[2])
