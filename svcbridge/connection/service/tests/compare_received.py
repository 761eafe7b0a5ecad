#!/usr/bin/python3
"""Compares each source file with the object the store received for it:
compare_received.py <store> <source file...>. The stored object is
<store>/<Study Instance UID>/<SOP Instance UID>.dcm; both are dumped by
DCMTK's dcmdump and must be equal but for the file meta information
(group 0002, which the receiver writes anew: its own implementation UID,
version and source AE title). Prints each difference; exit 1 on any."""
import os
import subprocess
import sys

import pydicom


def dump(path):
    out = subprocess.run(["dcmdump", "-q", "+L", path], check=True, capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if not line.startswith("(0002,") and not line.startswith("#")]


store, sources = sys.argv[1], sys.argv[2:]
bad = 0
for source in sources:
    ds = pydicom.dcmread(source, stop_before_pixels=True)
    stored = os.path.join(store, ds.StudyInstanceUID, ds.SOPInstanceUID + ".dcm")
    if not os.path.exists(stored):
        print("missing: %s (%s)" % (stored, source))
        bad += 1
    elif dump(stored) != dump(source):
        print("differs: %s (%s)" % (stored, source))
        bad += 1
print("%d of %d differ or are missing" % (bad, len(sources)))
sys.exit(1 if bad else 0)
