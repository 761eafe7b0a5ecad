#!/usr/bin/python3
"""Peer side of the annotation storage tests.

annot_peer.py make OUT STUDY SERIES SOP
  OUT: a 200 x 200 MONOCHROME2 8-bit secondary-capture image of the study,
  series and instance UIDs given.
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


def make(out, study, series, sop):
    ds = new_image(200, 200, 8, False, "MONOCHROME2", study=study, series=series, sop=sop)
    ds.PatientName = "Annot^Test"
    ds.PatientID = "P70"
    ds.InstanceNumber = 1
    y, x = numpy.mgrid[0:200, 0:200]
    ds.PixelData = ((x + y) % 256).astype(numpy.uint8).tobytes()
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
                data = " ".join(number(v) for v in item.GraphicData)
                filled = item.get("GraphicFilled", "-")
                print("%s %s %s %d [%s] %s" % (keyword, item.GraphicType, item.GraphicAnnotationUnits,
                                              item.NumberOfGraphicPoints, data, filled))
    for c in sorted(creators):
        print("creator " + c)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(*sys.argv[2:6])
    elif sys.argv[1] == "read":
        read(sys.argv[2])
