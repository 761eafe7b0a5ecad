#!/usr/bin/python3
"""The data of storeindex_bench: 100,000 images in 10,000 studies, as study
folders of the local store's service and in an Orthanc store (its SQLite
index), kept between runs (seeding takes minutes).

  storeindex_data.py seed <dir>          writes <dir>/store/<study>/ and fills <dir>/orthanc
                                         (Orthanc takes each image alone: hours for all)
  storeindex_data.py serve <dir> <port>  runs Orthanc on the loopback port

Study i: Study Instance UID 1.2.826.0.1.3680043.9999.2.<i>, Patient ID
P<i // 2, five digits>, Patient's Name BENCH^<i // 2, five digits>, ten
images of pydicom's CT_small without its pixel data.
"""
import os
import sys

import pydicom
from pydicom.data import get_testdata_file

# Orthanc's settings and its seeding are those of qrindex_orthanc.py.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qrindex_orthanc  # noqa: E402

STUDIES = 10000
IMAGES = 10


def config(root, port):
    store = os.path.join(root, "orthanc")
    os.makedirs(store, exist_ok=True)
    return qrindex_orthanc.config(store, port)


def seed(root):
    store = os.path.join(root, "store")
    os.makedirs(store, exist_ok=True)
    base = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
    del base.PixelData
    for i in range(STUDIES):
        uid = "1.2.826.0.1.3680043.9999.2.%d" % i
        folder = os.path.join(store, "S%05d" % i)
        os.makedirs(folder, exist_ok=True)
        base.StudyInstanceUID = uid
        base.SeriesInstanceUID = uid + ".1"
        base.PatientID = "P%05d" % (i // 2)
        base.PatientName = "BENCH^%05d" % (i // 2)
        for j in range(IMAGES):
            base.SOPInstanceUID = "%s.1.%d" % (uid, j + 1)
            base.InstanceNumber = j + 1
            base.file_meta.MediaStorageSOPInstanceUID = base.SOPInstanceUID
            base.save_as(os.path.join(folder, "I%d" % j))
    open(os.path.join(root, "folders-seeded"), "w").close()
    os.makedirs(os.path.join(root, "orthanc"), exist_ok=True)
    qrindex_orthanc.store_files(os.path.join(root, "orthanc"), store)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "seed":
        seed(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "serve":
        os.execv("/usr/sbin/Orthanc", ["Orthanc", config(sys.argv[2], int(sys.argv[3]))])
    else:
        sys.exit(__doc__)
