#!/usr/bin/python3
"""Peer side of the annotation storage tests.

annot_peer.py make OUT STUDY SERIES SOP
  OUT: a 200 x 200 MONOCHROME2 12-bit CT image of the study, series and
  instance UIDs given, axial at z = 0 with 1 mm pixels.
annot_peer.py sagittal DIR STUDY SERIES
  DIR/sag1.dcm .. DIR/sag5.dcm: five sagittal slices of the same frame of
  reference at x = 40, 70, 100, 130 and 160 mm, of the series given.
annot_peer.py read PSTATE
  One line per graphic or text object of the presentation state, found by
  pydicom through the workstation's private creators (not by element
  number): the type keyword, the graphic type, the number of points, the
  points and the fill; then one line per creator pydicom finds in the
  objects' private blocks.
"""
import os
import sys

import numpy
import pydicom

# The image maker the display engine's peers share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pixelvane", "tests"))
from peer_dataset import new_image  # noqa: E402

CREATOR = "LUMIVUE_4105_10"
FRAME = "1.2.826.0.1.3680043.70.1.99"
CT = "1.2.840.10008.5.1.4.1.1.2"


def make(out, study, series, sop, number=1, position=(0, 0, 0), orientation=(1, 0, 0, 0, 1, 0)):
    ds = new_image(200, 200, 12, False, "MONOCHROME2", CT, study, series, sop)
    ds.Modality = "CT"
    ds.RescaleIntercept = 0
    ds.RescaleSlope = 1
    ds.PatientName = "Annot^Test"
    ds.PatientID = "P70"
    ds.InstanceNumber = number
    ds.FrameOfReferenceUID = FRAME
    ds.ImagePositionPatient = list(position)
    ds.ImageOrientationPatient = list(orientation)
    ds.PixelSpacing = [1, 1]
    y, x = numpy.mgrid[0:200, 0:200]
    ds.PixelData = ((x + y) % 256).astype(numpy.uint16).tobytes()
    ds.save_as(out, write_like_original=False)


def number(v):
    return ("%g" % v)


def read(path):
    ds = pydicom.dcmread(path)
    creators = set()
    for annotation in ds.get("GraphicAnnotationSequence", []):
        for kind in ("GraphicObjectSequence", "TextObjectSequence"):
            for item in annotation.get(kind, []):
                block = item.private_block(0x4105, CREATOR)
                creators.add(block.private_creator)
                keyword = block[0x01].value
                if kind == "TextObjectSequence":
                    print("text %s %s" % (keyword, item.UnformattedTextValue))
                    continue
                data = " ".join(number(v) for v in item.get("GraphicData", []))
                filled = item.get("GraphicFilled", "-")
                print("%s %s %s %d [%s] %s" % (keyword, item.get("GraphicType", "-"),
                                              item.get("GraphicAnnotationUnits", "-"),
                                              item.get("NumberOfGraphicPoints", 0), data, filled))
    for c in sorted(creators):
        print("creator " + c)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(*sys.argv[2:6])
    elif sys.argv[1] == "sagittal":
        out, study, series = sys.argv[2:5]
        for i in range(5):
            make("%s/sag%d.dcm" % (out, i + 1), study, series, "%s.%d" % (series, i + 1), i + 1,
                 (40 + 30 * i, 0, 100), (0, 1, 0, 0, 0, -1))
    elif sys.argv[1] == "read":
        read(sys.argv[2])
