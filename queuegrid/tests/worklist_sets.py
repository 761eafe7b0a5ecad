"""Data sets for the worklist control's tests, made from pydicom's samples.

make OUT: ct.dcm is CT_small, mr.dcm is MR_small with the patient 123
DOE^JOHN; each without its pixels, with its modality as Modalities in Study
and the study's UID as the work-list identifier's study key text.
"""
import os
import sys

import pydicom
from pydicom.data import get_testdata_file


def make(out):
    os.makedirs(out, exist_ok=True)
    for name, sample, patient in (("ct", "CT_small.dcm", None), ("mr", "MR_small.dcm", ("123", "DOE^JOHN"))):
        ds = pydicom.dcmread(get_testdata_file(sample))
        if "PixelData" in ds:
            del ds.PixelData
        ds.ModalitiesInStudy = ds.Modality
        if patient:
            ds.PatientID, ds.PatientName = patient
        ds.save_as(os.path.join(out, name + ".dcm"), write_like_original=False)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "make":
        sys.exit(__doc__)
    make(sys.argv[2])
