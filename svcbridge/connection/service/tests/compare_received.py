#!/usr/bin/python3
"""Compares each source file with the object the store received for it:
compare_received.py <store> <source file...>. The stored object is the
file that a DICOMDIR of a study folder below the store names for its SOP
Instance UID (each DICOMDIR read by pydicom and dumped by dcmdump); both
are dumped by
DCMTK's dcmdump and must be equal but for the file meta information
(group 0002, which the receiver writes anew: its own implementation UID,
version and source AE title). Prints each difference; exit 1 on any.
compare_received.py --storescp <folder> <source file...> compares with what
storescp wrote into one folder instead: "<modality>.<SOP Instance UID>"."""
import os
import subprocess
import sys

import pydicom


def dumps(paths):
    """Each file's dump without its meta information, in order (one dcmdump run)."""
    out = subprocess.run(["dcmdump", "-q", "+L"] + paths, check=True, capture_output=True, text=True).stdout
    files = out.split("# Dicom-File-Format")[1:]
    return [[line for line in f.splitlines() if line and not line.startswith("(0002,") and not line.startswith("#")]
            for f in files]


flat = sys.argv[1] == "--storescp"
if flat:
    sys.argv.pop(1)
store, sources = sys.argv[1], sys.argv[2:]
written = {}
if flat:
    for name in os.listdir(store):
        written[name.split(".", 1)[-1]] = os.path.join(store, name)
else:
    for folder, _, names in os.walk(store):
        if "DICOMDIR" not in names:
            continue
        index = os.path.join(folder, "DICOMDIR")
        subprocess.run(["dcmdump", "-q", index], check=True, capture_output=True)
        for record in pydicom.dcmread(index).DirectoryRecordSequence:
            if "ReferencedSOPInstanceUIDInFile" in record:
                file_id = record.ReferencedFileID
                parts = [file_id] if isinstance(file_id, str) else list(file_id)
                written[record.ReferencedSOPInstanceUIDInFile] = os.path.join(folder, *parts)
bad = 0
pairs = []
for source in sources:
    ds = pydicom.dcmread(source, stop_before_pixels=True)
    if flat:
        stored = written.get(ds.SOPInstanceUID, os.path.join(store, "*." + ds.SOPInstanceUID))
    else:
        stored = written.get(ds.SOPInstanceUID, "no DICOMDIR names " + ds.SOPInstanceUID)
    if os.path.exists(stored):
        pairs.append((source, stored))
    else:
        print("missing: %s (%s)" % (stored, source))
        bad += 1
if pairs:
    for (source, stored), a, b in zip(pairs, dumps([p[0] for p in pairs]), dumps([p[1] for p in pairs])):
        if a != b or not a:
            print("differs: %s (%s)" % (stored, source))
            bad += 1
print("%d of %d differ or are missing" % (bad, len(sources)))
sys.exit(1 if bad else 0)
