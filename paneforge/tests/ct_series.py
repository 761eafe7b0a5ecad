"""CT series for the viewing tests, made from pydicom's CT_small.

make OUT COUNT SERIES [PATIENT]: one study (of CT_small's patient, or of
PATIENT) of SERIES series of COUNT slices each, the
pixels enlarged to 512x512, Image Position (Patient) and Slice Location
1.25 mm apart, new UIDs, Instance Numbers shuffled (so that only the slice
location gives the order) and the files stored under shuffled names. The
folder is made once: a finished folder holds "done", and a lock keeps two
test programs from making it at the same time.

order OUT: per series (by Series Number) one line of the SOP Instance UIDs
in pydicom's sort by Slice Location.
"""
import copy
import fcntl
import os
import random
import sys

import numpy
import pydicom
from pydicom.data import get_testdata_file
from pydicom.uid import generate_uid


def make(out, count, series, patient=None):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(out, "done")):
            return
        source = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
        pixels = numpy.repeat(numpy.repeat(source.pixel_array, 4, axis=0), 4, axis=1)
        data = pixels.astype(source.pixel_array.dtype).tobytes()
        source.Rows, source.Columns = pixels.shape
        source.PixelData = data
        if patient:
            source.PatientName, source.PatientID = patient, patient
        rng = random.Random(88)
        study = generate_uid()
        names = list(range(count * series))
        rng.shuffle(names)
        z0 = float(source.ImagePositionPatient[2])
        n = 0
        for s in range(series):
            uid = generate_uid()
            numbers = list(range(1, count + 1))
            rng.shuffle(numbers)
            for i in range(count):
                ds = copy.deepcopy(source)
                ds.StudyInstanceUID, ds.SeriesInstanceUID = study, uid
                ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
                ds.SeriesNumber = s + 1
                ds.SeriesDescription = "generated %d" % (s + 1)
                ds.InstanceNumber = numbers[i]
                position = [float(v) for v in ds.ImagePositionPatient]
                position[2] = z0 + 1.25 * i
                ds.ImagePositionPatient = ["%.2f" % v for v in position]
                ds.SliceLocation = "%.2f" % (1.25 * i)
                ds.save_as(os.path.join(out, "ct%05d.dcm" % names[n]), write_like_original=False)
                n += 1
        open(os.path.join(out, "done"), "w").close()


def order(out):
    by_series = {}
    for name in sorted(os.listdir(out)):
        if name.endswith(".dcm"):
            ds = pydicom.dcmread(os.path.join(out, name), stop_before_pixels=True)
            by_series.setdefault(int(ds.SeriesNumber), []).append(ds)
    for number in sorted(by_series):
        slices = sorted(by_series[number], key=lambda ds: float(ds.SliceLocation))
        print(" ".join(str(ds.SOPInstanceUID) for ds in slices))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] if len(sys.argv) > 5 else None)
    elif sys.argv[1] == "order":
        order(sys.argv[2])
    else:
        sys.exit("unknown command " + sys.argv[1])
