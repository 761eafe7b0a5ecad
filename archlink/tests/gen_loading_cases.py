#!/usr/bin/env python3
"""Writes the fixtures of the PACS study loader tests into a folder.

Source images are made with pydicom and written as PACS archive files (a
Part 10 header naming Explicit VR Big Endian, the data set big endian, the
compression id (7FD1,1010) 0 and the frame offset table (7FD1,1020), Pixel
Data OB); their pixels as pydicom reads the sources go to *.raw. Two
container files on a share folder hold archive files at offsets, as the
archive stores them; the proxy folder holds the archive files by name. A
grayscale softcopy presentation state comes from dcmpsmk (checked with
dcmpschk), a key object selection from pydicom. The study descriptions
name them with the placeholders {CAD} (the share) and {DIR} (a folder).
"""
import copy
import os
import subprocess
import sys

import numpy as np
import explicitsave
from pydicom.dataset import Dataset
from pydicom.sequence import Sequence

BIG = "1.2.840.10008.1.2.2"
LITTLE = "1.2.840.10008.1.2.1"
MR = "1.2.840.10008.5.1.4.1.1.4"
KOS = "1.2.840.10008.5.1.4.1.1.88.59"

out = sys.argv[1]
frames_big = int(sys.argv[2]) if len(sys.argv) > 2 else 0
STUDY = "1.2.826.0.1.3680043.10.1102.1"
SERIES = ["1.2.826.0.1.3680043.10.1102.1.1", "1.2.826.0.1.3680043.10.1102.1.2"]


def image(uid, series, rows, cols, bits, frames, number, seed):
    ds = Dataset()
    ds.SOPClassUID = MR
    ds.SOPInstanceUID = uid
    ds.Modality = "MR"
    ds.PatientName = "Loader^Case"
    ds.PatientID = "AR102"
    ds.StudyInstanceUID = STUDY
    ds.SeriesInstanceUID = series
    ds.InstanceNumber = number
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.Rows = rows
    ds.Columns = cols
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    rng = np.random.default_rng(seed)
    dtype = np.uint8 if bits == 8 else np.uint16
    top = 250 if bits == 8 else 4000
    y, x = np.mgrid[0:rows, 0:cols]
    arr = np.stack([((x * 3 + y * 2 + f * 11 + rng.integers(0, 7, size=(rows, cols))) % top).astype(dtype)
                    for f in range(frames)])
    return ds, arr


def save(ds, path, ts, little):
    explicitsave.save(ds, path, ts, little, "1.2.826.0.1.3680043.10.1102")


def archive(ds, arr, path):
    """The archive file of the image; its pixels as the source gives them."""
    ds = copy.deepcopy(ds)
    frame_bytes = [f.astype(f.dtype.newbyteorder(">")).tobytes() for f in arr]
    ds.add_new(0x7FD11010, "SL", 0)
    ds.add_new(0x7FD11020, "UL", [i * len(frame_bytes[0]) for i in range(len(frame_bytes))])
    ds.add_new(0x7FE00010, "OB", b"".join(frame_bytes))
    save(ds, path, BIG, little=False)
    return open(path, "rb").read()


def write(name, data):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def source_pixels(ds, arr, name):
    """The source as a little-endian Part 10 file, and its pixels as pydicom reads it."""
    import pydicom
    src = copy.deepcopy(ds)
    src.PixelData = arr.tobytes()
    path = os.path.join(out, name + ".src.dcm")
    save(src, path, LITTLE, little=True)
    write(name + ".raw", pydicom.dcmread(path).pixel_array.tobytes())


for folder in ("", "proxy", "files"):
    os.makedirs(os.path.join(out, folder), exist_ok=True)
if frames_big:
    # One image of many frames for the benchmark, alone in a container.
    ds, arr = image(SERIES[0] + ".9", SERIES[0], 512, 512, 16, frames_big, 1, 9)
    data = archive(ds, arr, os.path.join(out, "big.arc"))
    write("share/images/0000/00000000/BIGBIG000000000000.dcm", b"\0" * 512 + data)
    write("big.txt", ("%d %d\n" % (512, len(data))).encode())
    sys.exit(0)

uids = [SERIES[0] + ".1", SERIES[0] + ".2", SERIES[1] + ".1"]
made = [image(uids[0], SERIES[0], 48, 64, 16, 2, 2, 1),
        image(uids[1], SERIES[0], 32, 32, 8, 1, 1, 2),
        image(uids[2], SERIES[1], 20, 30, 16, 3, 1, 3)]
names = ["A", "B", "C"]
archives = {}
for (ds, arr), name in zip(made, names):
    archives[name] = archive(ds, arr, os.path.join(out, "proxy", name + ".arc"))
    source_pixels(ds, arr, name)

# A stream that claims 200,000,000 frames of encapsulated pixel data it does not hold.
claim = os.path.join(out, "proxy", "claim.arc")
subprocess.run(["dcmcjpeg", "+eb", os.path.join(out, "B.src.dcm"), claim], check=True)
subprocess.run(["dcmodify", "-nb", "-q", "-i", "(0028,0008)=200000000", claim], check=True)

# Container 1: junk, A, more junk, B. Container 2: C alone.
refs = {}
c1 = b"J" * 1000
refs["A"] = ("ABCDEF0123456789XY.dcm", len(c1), len(archives["A"]))
c1 += archives["A"] + b"K" * 10
refs["B"] = ("ABCDEF0123456789XY.dcm", len(c1), len(archives["B"]))
c1 += archives["B"]
write("share/images/0123/456789XY/ABCDEF0123456789XY.dcm", c1)
refs["C"] = ("ZZZZZZ98765432QRST.dcm", 0, len(archives["C"]))
write("share/images/9876/5432QRST/ZZZZZZ98765432QRST.dcm", archives["C"])

# A presentation state of A through dcmpsmk, checked by dcmpschk.
subprocess.run(["dcmpsmk", os.path.join(out, "A.src.dcm"), os.path.join(out, "files", "gsps.dcm")], check=True)
check = subprocess.run(["dcmpschk", os.path.join(out, "files", "gsps.dcm")], capture_output=True, text=True)
if "Error" in check.stdout + check.stderr:
    sys.exit("dcmpschk: " + check.stdout + check.stderr)
subprocess.run(["dcmpsmk", os.path.join(out, "B.src.dcm"), os.path.join(out, "files", "rpps.dcm")], check=True)

# A key object selection naming A.
ko = Dataset()
ko.SOPClassUID = KOS
ko.SOPInstanceUID = STUDY + ".77"
ko.Modality = "KO"
ko.StudyInstanceUID = STUDY
ko.SeriesInstanceUID = STUDY + ".70"
ko.SeriesNumber = 70
ko.InstanceNumber = 1
ko.PatientName = "Loader^Case"
ko.PatientID = "AR102"
ko.ValueType = "CONTAINER"
concept = Dataset()
concept.CodeValue = "113000"
concept.CodingSchemeDesignator = "DCM"
concept.CodeMeaning = "Of Interest"
ko.ConceptNameCodeSequence = Sequence([concept])
ref = Dataset()
ref.ReferencedSOPClassUID = MR
ref.ReferencedSOPInstanceUID = uids[0]
item = Dataset()
item.RelationshipType = "CONTAINS"
item.ValueType = "IMAGE"
item.ReferencedSOPSequence = Sequence([ref])
ko.ContentSequence = Sequence([item])
series_ref = Dataset()
series_ref.SeriesInstanceUID = SERIES[0]
series_ref.ReferencedSOPSequence = Sequence([copy.deepcopy(ref)])
evidence = Dataset()
evidence.StudyInstanceUID = STUDY
evidence.ReferencedSeriesSequence = Sequence([series_ref])
ko.CurrentRequestedProcedureEvidenceSequence = Sequence([evidence])
save(ko, os.path.join(out, "files", "ko.dcm"), LITTLE, little=True)


def el(tag, vr, value):
    return '<dicom:el tag="%s" vr="%s">%s</dicom:el>' % (tag, vr, value)


def imgref(name, cifs):
    file, ofs, sz = refs[name]
    if cifs:
        return ('<nexdata:imgref dx:cpt="CIFS" dx:cad="{CAD}" dx:ofs="%d" dx:sz="%d">%s</nexdata:imgref>'
                % (ofs, sz, file))
    return '<nexdata:imgref dx:cpt="ARCHIVE" dx:sz="%d">%s.arc</nexdata:imgref>' % (sz, name)


def iodref(file):
    return '<nexdata:iodref dx:cpt="FILE" dx:cad="{DIR}" dx:ofs="0" dx:sz="0">%s</nexdata:iodref>' % file


def frames_el(name):
    """Number of Frames of a multi-frame image; single frames take the study's."""
    count = len(made[names.index(name)][1])
    return el("00280008", "IS", count) if count > 1 else ""


def description(cifs, extra=""):
    series = []
    for s, members in ((0, ["A", "B"]), (1, ["C"])):
        imgs = "".join('<nexdata:img uid="%s"><dicom:set>%s%s</dicom:set>%s</nexdata:img>'
                       % (uids[names.index(n)], el("00080016", "UI", MR),
                          el("00200013", "IS", made[names.index(n)][0].InstanceNumber) + frames_el(n), imgref(n, cifs))
                       for n in members)
        series.append('<nexdata:series uid="%s"><dicom:set>%s%s%s</dicom:set>%s</nexdata:series>'
                      % (SERIES[s], el("0020000E", "UI", SERIES[s]), el("00200011", "IS", s + 1),
                         el("00080021", "DA", "20261216") + el("00080031", "TM", "10%02d00" % s), imgs))
    return ('<nexdata:getstudydataresponse xmlns:nexdata="x-schema:NexdataSchema.xml" '
            'xmlns:dicom="x-schema:DicomSchema.xml" xmlns:dx="http://www.trevane.com/Drevant">'
            '<nexdata:study><dicom:set>%s</dicom:set>%s%s</nexdata:study></nexdata:getstudydataresponse>'
            % (el("0020000D", "UI", STUDY) + el("00100010", "PN", "Loader^Case") + el("00100020", "LO", "AR102") +
               el("00100030", "DA", "19600101") + el("00100040", "CS", "O") + el("00080020", "DA", "20261216") +
               el("00080030", "TM", "101500") + el("00080090", "PN", "Referring^Doctor") +
               el("00080050", "SH", "ACC102") + el("00200010", "SH", "ST102"), "".join(series), extra))


write("descr_share.xml", description(True).encode())
write("descr_proxy.xml", description(False).encode())
objects = ('<nexdata:keynote>%s</nexdata:keynote>' % iodref("ko.dcm") +
           '<nexdata:prg prg-type="PSG"><nexdata:pr>%s</nexdata:pr></nexdata:prg>' % iodref("gsps.dcm") +
           '<nexdata:prg prg-type="RPPS"><nexdata:pr>%s</nexdata:pr></nexdata:prg>' % iodref("rpps.dcm"))
write("descr_objects.xml", description(False, objects).encode())
write("done.txt", b"done\n")
