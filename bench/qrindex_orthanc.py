#!/usr/bin/python3
"""The Orthanc side of qrindex_bench: the same 10,000 studies in an Orthanc
store that is kept between runs (seeding takes minutes).

  qrindex_orthanc.py seed <store>         makes the studies and stores them
  qrindex_orthanc.py serve <store> <port> runs Orthanc on the loopback port

Study i: Study Instance UID 1.2.826.0.1.3680043.9999.1.<i>, Patient ID
P<i // 2, five digits>, Study Date 2024-01-01 plus (i % 83) days, one CT
image of pydicom's CT_small.
"""
import datetime
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

import pydicom
from pydicom.data import get_testdata_file

STUDIES = 10000


def study_date(i):
    return (datetime.date(2024, 1, 1) + datetime.timedelta(days=i % 83)).strftime("%Y%m%d")


def config(store, port):
    path = os.path.join(store, "orthanc.json")
    with open(path, "w") as f:
        json.dump({"Name": "LvBench", "StorageDirectory": os.path.join(store, "db"),
                   "IndexDirectory": os.path.join(store, "db"), "DicomAet": "ORTHANC", "DicomPort": port,
                   "HttpServerEnabled": False, "DicomCheckCalledAet": False, "RemoteAccessAllowed": False,
                   "DicomAlwaysAllowStore": True, "DicomAlwaysAllowEcho": True, "LimitFindResults": 0,
                   "LimitFindInstances": 0, "StorageCompression": False, "Plugins": [],
                   "DicomModalities": {"findscu": ["FINDSCU", "127.0.0.1", 104]}}, f)
    return path


def wait_listening(port, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.2)
    return False


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def store_files(store, files):
    """Runs Orthanc on the store and sends it every file below the folder;
    marks the store seeded."""
    port = free_port()
    # DCMTK's network layer as Debian builds it leaves Nagle's algorithm on
    # unless TCP_NODELAY is set: without it each C-STORE waits out the
    # peer's delayed ACK, and seeding runs at about ten images a second.
    env = dict(os.environ, TCP_NODELAY="1")
    orthanc = subprocess.Popen(["/usr/sbin/Orthanc", config(store, port)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    try:
        if not wait_listening(port):
            sys.exit("Orthanc did not start")
        subprocess.run(["storescu", "-aec", "ORTHANC", "+sd", "+r", "127.0.0.1", str(port), files], check=True,
                       env=env)
        open(os.path.join(store, "seeded"), "w").close()
    finally:
        orthanc.terminate()
        orthanc.wait()


def seed(store):
    os.makedirs(store, exist_ok=True)
    base = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
    with tempfile.TemporaryDirectory() as files:
        for i in range(STUDIES):
            uid = "1.2.826.0.1.3680043.9999.1.%d" % i
            base.StudyInstanceUID = uid
            base.SeriesInstanceUID = uid + ".1"
            base.SOPInstanceUID = uid + ".1.1"
            base.file_meta.MediaStorageSOPInstanceUID = base.SOPInstanceUID
            base.PatientID = "P%05d" % (i // 2)
            base.PatientName = "BENCH^%05d" % (i // 2)
            base.StudyDate = study_date(i)
            base.save_as(os.path.join(files, "%05d.dcm" % i))
        store_files(store, files)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "seed":
        seed(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "serve":
        os.execv("/usr/sbin/Orthanc", ["Orthanc", config(sys.argv[2], int(sys.argv[3]))])
    else:
        sys.exit(__doc__)
