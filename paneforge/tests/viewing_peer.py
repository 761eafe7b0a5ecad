"""The peer of the viewing tests: pydicom's own orders and positions of
image files, and the image series the tests read.

viewing_peer.py order KEY DESC SCEND FILE...
  The SOP Instance UIDs of the files, on one line, in the order that KEY
  (0 index, 1 instance number, 2 acquisition number, 3 date-time, 4 slice
  location, 5 stage-view, 6 view-stage) gives, descending when DESC is 1,
  secondary captures after all others when SCEND is 1. The index of a file
  is its place on the command line; it breaks every tie. KEY "all": one
  line per key, ascending then descending.
viewing_peer.py normal FILE...
  Each file's Image Position (Patient) projected onto the normal of its
  Image Orientation (Patient), one per line.
viewing_peer.py series OUT COUNT FIRST
  COUNT header-only CT images of one series, instance numbers FIRST and
  up, written under names that do not follow the numbers.
viewing_peer.py usloops OUT
  An ultrasound study: one series of two multi-frame loops (3 and 4
  frames, instance numbers 2 and 1) and a single-frame image (number 3).
viewing_peer.py legacy OUT
  A CT image with version 5.1's private tags and, for frame 0, two
  legacy shutters and three legacy annotations, and one more for frame 1.
"""
import os
import random
import sys

import numpy
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SC_CLASSES = {"1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.5.1.4.1.1.7.1", "1.2.840.10008.5.1.4.1.1.7.2",
              "1.2.840.10008.5.1.4.1.1.7.3", "1.2.840.10008.5.1.4.1.1.7.4"}
US_CLASSES = {"1.2.840.10008.5.1.4.1.1.6.1", "1.2.840.10008.5.1.4.1.1.3.1", "1.2.840.10008.5.1.4.1.1.6",
              "1.2.840.10008.5.1.4.1.1.3"}
ZERO = (1899, 12, 30, 0, 0, 0)


def date_time(date, time):
    time = (time or "").split(".")[0].ljust(6, "0")
    return (int(date[0:4]), int(date[4:6]), int(date[6:8]), int(time[0:2]), int(time[2:4]), int(time[4:6]))


def when(ds):
    if ds.get("ContentDate") and ds.get("ContentTime"):
        return date_time(ds.ContentDate, ds.ContentTime)
    if ds.get("AcquisitionDateTime"):
        text = str(ds.AcquisitionDateTime)
        return date_time(text[0:8], text[8:])
    if ds.get("AcquisitionDate"):
        return date_time(ds.AcquisitionDate, ds.get("AcquisitionTime"))
    return ZERO


def integer(ds, name, absent=0):
    value = ds.get(name)
    return absent if value in (None, "") else int(value)


def order(key, desc, sc_end, files):
    rows = []
    for index, path in enumerate(files):
        ds = pydicom.dcmread(path, stop_before_pixels=True)
        types = list(ds.get("ImageType") or [])
        plane = types[2] if len(types) >= 3 else ""
        # Plane A before plane B in both directions.
        biplane = {"BIPLANE A": 1, "BIPLANE B": 2}.get(plane, 0)
        if desc and biplane:
            biplane = 3 - biplane
        number = integer(ds, "InstanceNumber")
        stage = view = None
        if ds.SOPClassUID in US_CLASSES:
            stage, view = integer(ds, "StageNumber", None), integer(ds, "ViewNumber", None)
        first, second = (stage, view) if key == 5 else (view, stage)
        location = ds.get("SliceLocation")
        rows.append({
            "uid": ds.SOPInstanceUID, "index": index, "sc": ds.SOPClassUID in SC_CLASSES and sc_end,
            "number": number, "biplane": biplane, "when": when(ds), "acq": integer(ds, "AcquisitionNumber"),
            "location": None if location in (None, "") else float(location),
            # A stage or view that is absent or not positive goes last both ways.
            "first": first if first and first > 0 else None, "second": second if second and second > 0 else None,
        })

    def rest(r):
        return (r["number"], r["biplane"], r["when"], r["index"])

    def ranked(group, attribute):
        # Images without the attribute follow the others in either direction.
        having = [r for r in group if attribute(r) is not None]
        lacking = [r for r in group if attribute(r) is None]
        return sorted(having, key=lambda r: (attribute(r),) + rest(r), reverse=desc) + \
            sorted(lacking, key=rest, reverse=desc)

    def arrange(group):
        if key == 0:
            return sorted(group, key=lambda r: r["index"], reverse=desc)
        if key == 1:
            return sorted(group, key=rest, reverse=desc)
        if key == 2:
            return sorted(group, key=lambda r: (r["acq"],) + rest(r), reverse=desc)
        if key == 3:
            return sorted(group, key=lambda r: (r["when"], r["number"], r["biplane"], r["index"]), reverse=desc)
        if key == 4:
            return ranked(group, lambda r: r["location"])
        # Stage-View and View-Stage: by the first part (absent last), then the second.
        out = []
        for f in sorted({r["first"] for r in rows if r in group and r["first"] is not None}, reverse=desc):
            out += ranked([r for r in group if r["first"] == f], lambda r: r["second"])
        out += ranked([r for r in group if r["first"] is None], lambda r: r["second"])
        return out

    plain = [r for r in rows if not r["sc"]]
    captures = [r for r in rows if r["sc"]]
    print(" ".join(r["uid"] for r in arrange(plain) + arrange(captures)))


def normal(files):
    for path in files:
        ds = pydicom.dcmread(path, stop_before_pixels=True)
        o = numpy.array([float(v) for v in ds.ImageOrientationPatient])
        n = numpy.cross(o[:3], o[3:])
        print("%.6f" % float(numpy.dot(numpy.array([float(v) for v in ds.ImagePositionPatient]), n)))


def meta_for(ds):
    ds.is_little_endian, ds.is_implicit_VR = True, False
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = ds.SOPClassUID
    meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta


def series(out, count, first):
    os.makedirs(out, exist_ok=True)
    names = list(range(count))
    random.Random(86).shuffle(names)
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
    ds.StudyInstanceUID, ds.SeriesInstanceUID = generate_uid(), generate_uid()
    ds.Modality = "CT"
    ds.SOPInstanceUID = "2.25.86"
    meta_for(ds)
    # One data set rewritten per image: only its identity and number change.
    for i in range(count):
        ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = "2.25.86%06d" % i
        ds.InstanceNumber = first + i
        pydicom.dcmwrite(os.path.join(out, "im%05d.dcm" % names[i]), ds, write_like_original=False)


def us_image(path, study, series_uid, number, frames):
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.3.1" if frames > 1 else "1.2.840.10008.5.1.4.1.1.6.1"
    ds.SOPInstanceUID = generate_uid()
    ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series_uid
    ds.Modality = "US"
    ds.InstanceNumber = number
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.Rows = ds.Columns = 4
    ds.BitsAllocated = ds.BitsStored = 8
    ds.HighBit, ds.PixelRepresentation = 7, 0
    if frames > 1:
        ds.NumberOfFrames = frames
        ds.FrameIncrementPointer = (0x0018, 0x1063)
        ds.FrameTime = 40
    ds.PixelData = bytes(16 * frames)
    meta_for(ds)
    ds.save_as(path, write_like_original=False)


def usloops(out):
    os.makedirs(out, exist_ok=True)
    study, uid = generate_uid(), generate_uid()
    us_image(os.path.join(out, "loop3.dcm"), study, uid, 2, 3)
    us_image(os.path.join(out, "loop4.dcm"), study, uid, 1, 4)
    us_image(os.path.join(out, "still.dcm"), study, uid, 3, 1)


# keyword, frame, points (column, row)
LEGACY = [
    ("SHUTTER", 0, [(2, 2), (30, 30)]),
    ("DISTANCE", 0, [(4, 4), (20, 12)]),
    ("SHUTTER_ELLIPSE", 0, [(1, 1), (31, 31)]),
    ("ROI", 0, [(5, 6), (15, 16)]),
    ("TEXT", 0, [(8, 9)]),
    ("DISTANCE", 1, [(0, 0), (9, 9)]),
]


def legacy(out):
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
    ds.SOPInstanceUID = generate_uid()
    ds.StudyInstanceUID, ds.SeriesInstanceUID = generate_uid(), generate_uid()
    ds.Modality = "CT"
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.Rows = ds.Columns = 32
    ds.BitsAllocated = ds.BitsStored = 8
    ds.HighBit, ds.PixelRepresentation = 7, 0
    ds.PixelSpacing = [1.0, 1.0]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.ImagePositionPatient = [0, 0, 0]
    ds.PixelData = bytes(32 * 32)
    # Version 5.1 marked its images, and kept their state, in private blocks.
    ds.private_block(0x3111, "LUMIVUE_3111_10", create=True).add_new(0x01, "LO", "5.1")
    ds.private_block(0x3107, "LUMIVUE_3107_10", create=True).add_new(0x10, "DS", "1")
    items = []
    for name, frame, points in LEGACY:
        item = Dataset()
        block = item.private_block(0x3103, "LUMIVUE_3103_10", create=True)
        block.add_new(0x10, "LO", name)
        block.add_new(0xE0, "IS", str(frame))
        seq = []
        for i, (c, r) in enumerate(points):
            p = Dataset()
            pb = p.private_block(0x3105, "LUMIVUE_3105_10", create=True)
            pb.add_new(0x10, "FD", [float(c), float(r), 0.0])
            if name == "TEXT" and i == 0:
                pb.add_new(0x20, "LT", "note")
            seq.append(p)
        block.add_new(0x60, "SQ", Sequence(seq))
        items.append(item)
    ds.private_block(0x3101, "LUMIVUE_3101_10", create=True).add_new(0x20, "SQ", Sequence(items))
    meta_for(ds)
    ds.save_as(out, write_like_original=False)


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "order":
        for key in range(7) if args[0] == "all" else [int(args[0])]:
            for desc in (False, True) if args[0] == "all" else [args[1] == "1"]:
                order(key, desc, args[2] == "1", args[3:])
    elif command == "normal":
        normal(args)
    elif command == "series":
        series(args[0], int(args[1]), int(args[2]))
    elif command == "usloops":
        usloops(args[0])
    elif command == "legacy":
        legacy(args[0])
    else:
        sys.exit("unknown command " + command)
