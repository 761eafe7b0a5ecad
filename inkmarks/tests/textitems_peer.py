#!/usr/bin/python3
"""Peer side of the text and cutline-set tests.

textitems_peer.py make OUT
  OUT/ref.dcm: an axial CT image, 64 x 64 at 1 mm, of study 1.2.826.0.1.3680043.70.1;
  OUT/sag1.dcm .. OUT/sag5.dcm: five sagittal CT slices of another series of
  the same frame of reference, at x = 10, 20, 30, 40 and 50 mm, numbered 1 to 5.
  OUT/texts.dcm: a data set whose Graphic Annotation Sequence item holds a
  Text Object Sequence of, in order: a 40 x 12 box at (100, 50) written as
  each of the four quarter turns would lay it out (left justified), the
  same box turned 90 degrees and right justified, an anchor-only text at
  (100, 100) PIXEL, and a box in DISPLAY units over the middle of the image.
  OUT/marker.dcm: the same with one anchor-only text at (100, 100), which a
  marker reads.
"""
import os
import sys

import numpy
from pydicom.dataset import Dataset

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pixelvane", "tests"))
from peer_dataset import new_image  # noqa: E402

STUDY = "1.2.826.0.1.3680043.70.1"
FRAME = "1.2.826.0.1.3680043.70.9"
CT = "1.2.840.10008.5.1.4.1.1.2"
GSPS = "1.2.840.10008.5.1.4.1.1.11.1"


def ct(path, series, sop, number, position, orientation):
    ds = new_image(64, 64, 12, False, "MONOCHROME2", CT, STUDY, series, sop)
    ds.Modality = "CT"
    ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
    ds.InstanceNumber = number
    ds.FrameOfReferenceUID = FRAME
    ds.ImagePositionPatient = position
    ds.ImageOrientationPatient = orientation
    ds.PixelSpacing = [1, 1]
    ds.SliceLocation = position[0] if orientation[0] == 0 else position[2]
    ds.RescaleIntercept = -1024
    ds.RescaleSlope = 1
    ds.PatientName = "Cut^Lines"
    ds.PatientID = "P70"
    ds.KVP = 120
    ds.AcquisitionNumber = 1
    ds.PixelData = (numpy.arange(64 * 64, dtype=numpy.uint16) % 4096).tobytes()
    ds.save_as(path, write_like_original=False)


def text(value, tl=None, br=None, units="PIXEL", justify="LEFT", anchor=None):
    item = Dataset()
    item.UnformattedTextValue = value
    if tl is not None:
        item.BoundingBoxAnnotationUnits = units
        item.BoundingBoxTopLeftHandCorner = tl
        item.BoundingBoxBottomRightHandCorner = br
        item.BoundingBoxTextHorizontalJustification = justify
    if anchor is not None:
        item.AnchorPointAnnotationUnits = "PIXEL"
        item.AnchorPoint = anchor
        item.AnchorPointVisibility = "Y"
    return item


def annotations(path, items):
    layer = Dataset()
    layer.GraphicLayer = "TEXTS"
    layer.TextObjectSequence = items
    ds = new_image(64, 64, 12, False, "MONOCHROME2", GSPS, STUDY, STUDY + ".4")
    ds.GraphicAnnotationSequence = [layer]
    ds.save_as(path, write_like_original=False)


def make(out):
    ct(out + "/ref.dcm", STUDY + ".2", STUDY + ".2.1", 1, [0, 0, 0], [1, 0, 0, 0, 1, 0])
    for i in range(5):
        x = 10 * (i + 1)
        ct("%s/sag%d.dcm" % (out, i + 1), STUDY + ".3", "%s.3.%d" % (STUDY, i + 1), i + 1, [x, 0, 32],
           [0, 1, 0, 0, 0, -1])
    annotations(out + "/texts.dcm", [
        text("upright", [100, 50], [140, 62]),
        text("up", [100, 50], [112, 10]),
        text("upside down", [100, 50], [60, 38]),
        text("down", [100, 50], [88, 90]),
        text("up right", [100, 90], [112, 50], justify="RIGHT"),
        text("anchored", anchor=[100, 100]),
        text("display", [0.25, 0.5], [0.75, 0.75], units="DISPLAY"),
    ])
    annotations(out + "/marker.dcm", [text("arrow", anchor=[100, 100])])


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(__doc__)
