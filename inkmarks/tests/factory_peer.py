#!/usr/bin/python3
"""Peer side of the annotation factory tests: stored annotations as other
programs and older versions wrote them, made with pydicom.

factory_peer.py gsps IN OUT
  IN, a presentation state that DCMTK's dcmpsmk made, with one graphic
  annotation item of graphic and text objects added: some with the
  workstation's private keyword, most without (as other programs write
  them), an unknown Graphic Type among them.
factory_peer.py shutter OUT SHAPE [PRIVATE]
  A presentation state whose Shutter Shape is SHAPE (values separated by
  "\\") with the parameters of every shape; PRIVATE, when given, is the
  workstation's keyword of the shutter.
factory_peer.py legacy OUT KIND
  An image carrying the older versions' annotation sequence: KIND
  "patient" is a CT slice lying sagittally with its own pixel spacing;
  "portrait", "landscape" and "unparsable" are CR images without pixel
  spacing whose A4 cassette (or a size nobody can parse) gives the scale.
  The points are placed in patient coordinates by the standard's equation
  of the image plane (PS3.3 C.7.6.2.1.1) from the pixel positions below.
"""
import os
import warnings
import sys

import pydicom
from pydicom.dataset import Dataset
from pydicom.sequence import Sequence

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pixelvane", "tests"))
from peer_dataset import new_image  # noqa: E402

# Older versions wrote their line styles in any case; pydicom need not say so.
warnings.simplefilter("ignore")

CREATOR = "LUMIVUE_4105_10"


def keyword(item, text):
    item.private_block(0x4105, CREATOR, create=True).add_new(0x01, "CS", text)


def graphic(gtype, points, private=None):
    item = Dataset()
    item.GraphicAnnotationUnits = "PIXEL"
    item.GraphicDimensions = 2
    item.NumberOfGraphicPoints = len(points) // 2
    item.GraphicData = [float(v) for v in points]
    item.GraphicType = gtype
    item.GraphicFilled = "N"
    if private:
        keyword(item, private)
    return item


def text(value, anchor, visible, private=None, box=None):
    item = Dataset()
    item.UnformattedTextValue = value
    if box:
        item.BoundingBoxAnnotationUnits = "PIXEL"
        item.BoundingBoxTopLeftHandCorner = [float(v) for v in box[:2]]
        item.BoundingBoxBottomRightHandCorner = [float(v) for v in box[2:]]
        item.BoundingBoxTextHorizontalJustification = "LEFT"
    if anchor:
        item.AnchorPointAnnotationUnits = "PIXEL"
        item.AnchorPoint = [float(v) for v in anchor]
        item.AnchorPointVisibility = visible
    if private:
        keyword(item, private)
    return item


def gsps(src, out):
    ds = pydicom.dcmread(src)
    if "GraphicLayerSequence" not in ds:
        layer = Dataset()
        layer.GraphicLayer = "LAYER1"
        layer.GraphicLayerOrder = 1
        ds.GraphicLayerSequence = Sequence([layer])
    annotation = Dataset()
    annotation.GraphicLayer = ds.GraphicLayerSequence[0].GraphicLayer
    annotation.ReferencedImageSequence = ds.ReferencedSeriesSequence[0].ReferencedImageSequence
    annotation.GraphicObjectSequence = Sequence([
        graphic("POLYLINE", [10, 10, 50, 30], "DISTANCE"),
        graphic("POLYLINE", [20, 20, 40, 25, 60, 20]),
        graphic("INTERPOLATED", [70, 70, 80, 90, 100, 70, 110, 90]),
        graphic("CIRCLE", [100, 100, 120, 100]),
        graphic("ELLIPSE", [30, 150, 70, 150, 50, 140, 50, 160]),
        graphic("POINT", [33, 44]),
        graphic("SPLINE", [5, 5, 15, 25, 25, 5]),
        graphic("POLYLINE", [120, 20, 160, 20, 140, 60, 120, 20], "ROI_POLYGON"),
        graphic("POLYLINE", [150, 150, 120, 150, 150, 120], "ANGLE"),
    ])
    annotation.TextObjectSequence = Sequence([
        text("arrow", [60, 60], "Y"),
        text("note", [90, 40], "N", box=[90, 10, 150, 30]),
        text("probe", [12, 180], "Y", "PROBE"),
    ])
    ds.GraphicAnnotationSequence = Sequence([annotation])
    ds.save_as(out, write_like_original=False)


def shutter(out, shape, private=None):
    ds = new_image(0, 0, 8, False, "MONOCHROME2", "1.2.840.10008.5.1.4.1.1.11.1", sop="1.2.826.0.1.3680043.71.9")
    for name in ("Rows", "Columns", "BitsAllocated", "BitsStored", "HighBit", "PixelRepresentation",
                 "SamplesPerPixel", "PhotometricInterpretation"):
        delattr(ds, name)
    ds.Modality = "PR"
    ds.ShutterShape = shape.split("\\")
    ds.ShutterLeftVerticalEdge, ds.ShutterRightVerticalEdge = 11, 40
    ds.ShutterUpperHorizontalEdge, ds.ShutterLowerHorizontalEdge = 21, 50
    ds.CenterOfCircularShutter = [60, 40]
    ds.RadiusOfCircularShutter = 25
    ds.VerticesOfThePolygonalShutter = [8, 4, 30, 4, 30, 40]
    ds.ShutterPresentationValue = 0x8000
    if private:
        keyword(ds, private)
    ds.save_as(out, write_like_original=False)


# Pixel positions (column, row) of each legacy item's points, in order.
LEGACY = [
    # keyword, frame, colour, line style, text, points
    ("MARKER", None, [255, 0, 0], "dash dot", "here", [(10, 20), (30, 5)]),  # text, then arrow tip
    ("DISTANCE", 0, None, "DOT", None, [(10, 10), (50, 30)]),
    ("COBB", None, None, None, None, [(10, 60), (50, 60), (10, 90), (50, 100)]),
    ("ROI", None, [0, 255, 0], "SOLID", None, [(20, 30), (60, 70)]),
    ("ROI_ELLIPSE", None, None, None, None, [(100, 40), (140, 60)]),
    ("ROI", None, None, None, None, [(1, 1), (2, 2), (3, 3)]),  # three points: no rectangle
    ("DISTANCE", 1, None, None, None, [(0, 0), (9, 9)]),  # another frame
    ("", None, None, None, None, [(5, 5)]),  # empty keyword
    ("TEXT", None, None, "wavy", "odd style", [(70, 80)]),
]


def legacy(out, kind):
    if kind == "patient":
        ds = new_image(128, 160, 12, False, "MONOCHROME2", "1.2.840.10008.5.1.4.1.1.2")
        ds.Modality = "CT"
        row, column, position = (0, 1, 0), (0, 0, -1), (-20.0, -100.0, 60.0)
        ds.ImageOrientationPatient = list(row + column)
        ds.ImagePositionPatient = list(position)
        ds.PixelSpacing = [0.5, 0.25]  # between rows, between columns
        spacing = (0.25, 0.5)
    else:
        ds = new_image(297, 420, 8, False, "MONOCHROME2", "1.2.840.10008.5.1.4.1.1.1")
        ds.Modality = "CR"
        ds.CassetteOrientation = "LANDSCAPE" if kind == "landscape" else "PORTRAIT"
        ds.CassetteSize = "B5X" if kind == "unparsable" else "A4"
        row, column, position = (1, 0, 0), (0, 1, 0), (0.0, 0.0, 0.0)
        spacing = {"portrait": (210 / 420, 297 / 297), "landscape": (297 / 420, 210 / 297),
                   "unparsable": (1.0, 1.0)}[kind]
    ds.PixelData = bytes(ds.Rows * ds.Columns * (ds.BitsAllocated // 8))

    def patient(c, r):
        return [position[i] + c * spacing[0] * row[i] + r * spacing[1] * column[i] for i in range(3)]

    items = []
    for name, frame, colour, style, note, points in LEGACY:
        item = Dataset()
        # Another program's block first: ours is found by its creator.
        item.private_block(0x3103, "OTHER PROGRAM", create=True).add_new(0x10, "LO", "noise")
        block = item.private_block(0x3103, "LUMIVUE_3103_10", create=True)
        block.add_new(0x10, "LO", name)
        if frame is not None:
            block.add_new(0xE0, "IS", str(frame))
        if colour is not None:
            block.add_new(0x30, "US", colour)
        if style is not None:
            block.add_new(0x50, "CS", style)
        seq = []
        for i, (c, r) in enumerate(points):
            p = Dataset()
            pb = p.private_block(0x3105, "LUMIVUE_3105_10", create=True)
            pb.add_new(0x10, "FD", patient(c, r))
            if i == 0 and note:
                pb.add_new(0x20, "LT", note)
            seq.append(p)
        block.add_new(0x60, "SQ", Sequence(seq))
        items.append(item)
    ds.private_block(0x3101, "LUMIVUE_3101_10", create=True).add_new(0x20, "SQ", Sequence(items))
    ds.save_as(out, write_like_original=False)


if __name__ == "__main__":
    if sys.argv[1] == "gsps":
        gsps(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "shutter":
        shutter(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    elif sys.argv[1] == "legacy":
        legacy(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + sys.argv[1])
