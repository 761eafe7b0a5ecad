"""Two CT studies for the presentation-state tests, made from pydicom's
CT_small.

make OUT: OUT/s<S>_<N>.dcm for studies S = 1, 2 of one series of two slices
N = 1, 2 each, with the UIDs 1.2.826.0.1.3680043.108.<S> (study),
.<S>.1 (series) and .<S>.1.<N> (image), patient "Ct^Saver<S>" with ID
"P108<S>".
"""
import os
import sys

import pydicom
from pydicom.data import get_testdata_file

ROOT = "1.2.826.0.1.3680043.108"


def make(out):
    os.makedirs(out, exist_ok=True)
    for s in (1, 2):
        for n in (1, 2):
            ds = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
            ds.PatientName = "Ct^Saver%d" % s
            ds.PatientID = "P108%d" % s
            ds.PatientBirthDate = "19700101"
            ds.PatientSex = "O"
            ds.StudyInstanceUID = "%s.%d" % (ROOT, s)
            ds.SeriesInstanceUID = "%s.%d.1" % (ROOT, s)
            ds.SOPInstanceUID = "%s.%d.1.%d" % (ROOT, s, n)
            ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
            ds.StudyDate = "20261217"
            ds.StudyTime = "120000"
            ds.ReferringPhysicianName = "Referrer^Rita"
            ds.StudyID = "108%d" % s
            ds.AccessionNumber = "A108%d" % s
            ds.InstanceNumber = n
            ds.SliceLocation = float(n) * 1.25
            ds.save_as(os.path.join(out, "s%d_%d.dcm" % (s, n)), write_like_original=False)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "make":
        sys.exit("usage: ct_studies.py make OUT")
    make(sys.argv[2])
