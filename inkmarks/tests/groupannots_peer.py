#!/usr/bin/python3
"""Peer side of the tests of annotations kept by presentation-state groups.

groupannots_peer.py ct DIR
  DIR/ct.dcm: a 12-bit CT slice of 96 x 80 pixels (rescale -1024) that
  DCMTK's dump2dcm makes from a dump and a raw pixel file written here.
groupannots_peer.py gsps DIR
  DIR/peer.dcm: DIR/mk.dcm, which dcmpsmk made for DIR/ct.dcm, with a
  window, a graphic layer "PEER" holding two POLYLINE objects without any
  private attribute (an open line and a closed outline) and a circular
  shutter. Printed: a line "POLYLINE x0,y0 x1,y1 ..." per object.
groupannots_peer.py kept DIR
  DIR/kept.dcm: DIR/mk.dcm with a text object in a box of 100 x 30 pixels,
  a closed POLYLINE object and a rectangular shutter whose presentation value
  32768 no 8-bit grey times 257 makes.
groupannots_peer.py combined DIR
  DIR/combined.dcm: DIR/mk.dcm with the window and a shutter of a rectangle
  and a circle together (RECTANGULAR\\CIRCULAR), each hiding part of what
  the other shows; DIR/outline.raw a 1 for each pixel whose centre lies
  within one pixel of either outline, which a rasteriser may put on either
  side.
groupannots_peer.py shuttered PGM LOG DIR
  DIR/shuttered.raw: the picture PGM (dcmp2pgm's, which leaves shutters to
  the viewer) with the shutter applied that dcmp2pgm -v read from the state
  and printed into LOG: a pixel whose centre lies outside the rectangle or
  farther than the radius from the circle's centre takes the presentation
  value's grey.
groupannots_peer.py differences SOURCE COPY
  Printed: each element of the shutter and of the graphic and text objects
  in which COPY differs from SOURCE, as "keyword: source != copy".
groupannots_peer.py mask PGM DIR
  The picture PGM (dcm2pnm's of ct.dcm in the state's window) as the
  state's circular shutter leaves it, by numpy: a pixel whose centre lies
  farther than the radius from the centre of the shutter's pixel is white
  (the presentation value 0xFFFF); DIR/masked.raw holds the picture, row
  after row, and DIR/rim.raw a 1 for each pixel whose centre lies within
  one pixel of the circle, which a rasteriser may put on either side.
"""
import os
import subprocess
import sys

import numpy
import pydicom
from pydicom.dataset import Dataset
from pydicom.sequence import Sequence

STUDY = "1.2.826.0.1.3680043.144.1"
COLUMNS, ROWS = 96, 80
CENTRE, RADIUS = (40, 50), 30  # row, column (1-based); pixels
WINDOW = (0, 1600)  # centre, width in Hounsfield units

DUMP = """(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]
(0008,0016) UI =CTImageStorage
(0008,0018) UI [{study}.2.1]
(0008,0020) DA [20260301]
(0008,0030) TM [101500]
(0008,0050) SH [A144]
(0008,0060) CS [CT]
(0008,0090) PN [Referrer^Rita]
(0010,0010) PN [Shutter^Test]
(0010,0020) LO [P144]
(0010,0030) DA [19700101]
(0010,0040) CS [O]
(0018,0060) DS [120]
(0020,000d) UI [{study}]
(0020,000e) UI [{study}.2]
(0020,0010) SH [144]
(0020,0011) IS [2]
(0020,0013) IS [1]
(0028,0002) US 1
(0028,0004) CS [MONOCHROME2]
(0028,0010) US {rows}
(0028,0011) US {columns}
(0028,0030) DS [0.5\\0.5]
(0028,0100) US 16
(0028,0101) US 12
(0028,0102) US 11
(0028,0103) US 0
(0028,1052) DS [-1024]
(0028,1053) DS [1]
(7fe0,0010) OW =px.raw
"""


def ct(folder):
    y, x = numpy.mgrid[0:ROWS, 0:COLUMNS]
    pixels = ((x * 37 + y * 23) % 1600 + 224).astype("<u2")
    with open(os.path.join(folder, "px.raw"), "wb") as f:
        f.write(pixels.tobytes())
    with open(os.path.join(folder, "ct.txt"), "w") as f:
        f.write(DUMP.format(study=STUDY, rows=ROWS, columns=COLUMNS))
    subprocess.run(["dump2dcm", "-q", "+te", "ct.txt", "ct.dcm"], cwd=folder, check=True)


def polyline(points):
    item = Dataset()
    item.GraphicAnnotationUnits = "PIXEL"
    item.GraphicDimensions = 2
    item.NumberOfGraphicPoints = len(points)
    item.GraphicData = [float(v) for p in points for v in p]
    item.GraphicType = "POLYLINE"
    item.GraphicFilled = "N"
    return item


def peer_annotation(ds, image):
    """The state's one graphic layer "PEER" and an annotation item on it for the image."""
    layer = Dataset()
    layer.GraphicLayer = "PEER"
    layer.GraphicLayerOrder = 1
    ds.GraphicLayerSequence = Sequence([layer])
    annotation = Dataset()
    reference = Dataset()
    reference.ReferencedSOPClassUID = image.SOPClassUID
    reference.ReferencedSOPInstanceUID = image.SOPInstanceUID
    annotation.ReferencedImageSequence = Sequence([reference])
    annotation.GraphicLayer = "PEER"
    return annotation


def gsps(folder):
    ds = pydicom.dcmread(os.path.join(folder, "mk.dcm"))
    image = pydicom.dcmread(os.path.join(folder, "ct.dcm"), stop_before_pixels=True)
    voi = Dataset()
    voi.WindowCenter, voi.WindowWidth = WINDOW
    ds.SoftcopyVOILUTSequence = Sequence([voi])
    lines = [[(10.5, 12.25), (30.0, 20.5), (44.75, 8.0)],
             [(50.0, 40.0), (70.5, 40.0), (70.5, 60.25), (50.0, 60.25), (50.0, 40.0)]]
    annotation = peer_annotation(ds, image)
    annotation.GraphicObjectSequence = Sequence([polyline(points) for points in lines])
    ds.GraphicAnnotationSequence = Sequence([annotation])
    ds.ShutterShape = "CIRCULAR"
    ds.CenterOfCircularShutter = list(CENTRE)
    ds.RadiusOfCircularShutter = RADIUS
    ds.ShutterPresentationValue = 0xFFFF
    ds.save_as(os.path.join(folder, "peer.dcm"), write_like_original=False)
    for points in lines:
        print("POLYLINE " + " ".join("%g,%g" % p for p in points))


def kept(folder):
    ds = pydicom.dcmread(os.path.join(folder, "mk.dcm"))
    image = pydicom.dcmread(os.path.join(folder, "ct.dcm"), stop_before_pixels=True)
    text = Dataset()
    text.BoundingBoxAnnotationUnits = "PIXEL"
    text.UnformattedTextValue = "Nodule"
    text.BoundingBoxTopLeftHandCorner = [10.0, 20.0]
    text.BoundingBoxBottomRightHandCorner = [110.0, 50.0]
    text.BoundingBoxTextHorizontalJustification = "LEFT"
    annotation = peer_annotation(ds, image)
    annotation.TextObjectSequence = Sequence([text])
    # Closed, so that Graphic Filled belongs to it.
    outline = [(50.0, 40.0), (70.5, 40.0), (70.5, 60.25), (50.0, 60.25), (50.0, 40.0)]
    annotation.GraphicObjectSequence = Sequence([polyline(outline)])
    ds.GraphicAnnotationSequence = Sequence([annotation])
    ds.ShutterShape = "RECTANGULAR"
    ds.ShutterLeftVerticalEdge, ds.ShutterRightVerticalEdge = 5, 88
    ds.ShutterUpperHorizontalEdge, ds.ShutterLowerHorizontalEdge = 7, 72
    ds.ShutterPresentationValue = 32768
    ds.save_as(os.path.join(folder, "kept.dcm"), write_like_original=False)


RECTANGLE = (5, 88, 7, 72)  # left, right, upper, lower edge (1-based)
COMBINED_RADIUS = 38


def combined(folder):
    ds = pydicom.dcmread(os.path.join(folder, "mk.dcm"))
    voi = Dataset()
    voi.WindowCenter, voi.WindowWidth = WINDOW
    ds.SoftcopyVOILUTSequence = Sequence([voi])
    ds.ShutterShape = ["RECTANGULAR", "CIRCULAR"]
    (ds.ShutterLeftVerticalEdge, ds.ShutterRightVerticalEdge, ds.ShutterUpperHorizontalEdge,
     ds.ShutterLowerHorizontalEdge) = RECTANGLE
    ds.CenterOfCircularShutter = list(CENTRE)
    ds.RadiusOfCircularShutter = COMBINED_RADIUS
    ds.ShutterPresentationValue = 0xFFFF
    ds.save_as(os.path.join(folder, "combined.dcm"), write_like_original=False)
    rows, columns = numpy.mgrid[1:ROWS + 1, 1:COLUMNS + 1]
    circle = numpy.abs(numpy.hypot(rows - CENTRE[0], columns - CENTRE[1]) - COMBINED_RADIUS) <= 1
    left, right, upper, lower = RECTANGLE
    inside = (columns >= left - 1) & (columns <= right + 1) & (rows >= upper - 1) & (rows <= lower + 1)
    within = (columns >= left + 1) & (columns <= right - 1) & (rows >= upper + 1) & (rows <= lower - 1)
    (circle | (inside & ~within)).astype(numpy.uint8).tofile(os.path.join(folder, "outline.raw"))


def shuttered(pgm, log, folder):
    import re
    picture = read_pgm(pgm)
    height, width = picture.shape
    rows, columns = numpy.mgrid[1:height + 1, 1:width + 1]
    hidden = numpy.zeros(picture.shape, bool)
    text = open(log).read()
    rectangle = re.search(r"Rectangular shutter: LV=(-?\d+) RV=(-?\d+) UH=(-?\d+) LH=(-?\d+)", text)
    if rectangle:
        left, right, upper, lower = map(int, rectangle.groups())
        hidden |= (columns < left) | (columns > right) | (rows < upper) | (rows > lower)
    circle = re.search(r"Circular shutter: center=(-?\d+)\\(-?\d+) radius=(\d+)", text)
    if circle:
        column, row, radius = map(int, circle.groups())
        hidden |= numpy.hypot(rows - row, columns - column) > radius
    value = re.search(r"Shutter presentation value: 0x([0-9a-f]+)", text)
    picture[hidden] = int(value.group(1), 16) >> 8
    picture.tofile(os.path.join(folder, "shuttered.raw"))


def read_pgm(pgm):
    # Magic, width, height and maximum, each ended by one white space
    # character, on one line or several.
    data = open(pgm, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end + 1
    width, height = int(fields[1]), int(fields[2])
    return numpy.frombuffer(data[at:at + width * height], numpy.uint8).reshape(height, width).copy()


SHUTTER = ["ShutterShape", "ShutterLeftVerticalEdge", "ShutterRightVerticalEdge", "ShutterUpperHorizontalEdge",
           "ShutterLowerHorizontalEdge", "CenterOfCircularShutter", "RadiusOfCircularShutter",
           "VerticesOfThePolygonalShutter", "ShutterPresentationValue"]


def objects(ds, kind):
    found = []
    for annotation in ds.get("GraphicAnnotationSequence", []):
        found += list(annotation.get(kind, []))
    return found


def differences(source, copy):
    a, b = pydicom.dcmread(source), pydicom.dcmread(copy)
    for keyword in SHUTTER:
        if a.get(keyword) != b.get(keyword):
            print("%s: %s != %s" % (keyword, a.get(keyword), b.get(keyword)))
    for kind in ["TextObjectSequence", "GraphicObjectSequence"]:
        ours, theirs = objects(a, kind), objects(b, kind)
        if len(ours) != len(theirs):
            print("%s: %d items != %d" % (kind, len(ours), len(theirs)))
        for i, (x, y) in enumerate(zip(ours, theirs)):
            for element in x:
                if element.tag.is_private:
                    continue
                kept = y.get(element.tag)
                if kept is None or kept.value != element.value:
                    print("%s[%d] %s: %s != %s" % (kind, i, element.keyword, element.value,
                                                   None if kept is None else kept.value))


def mask(pgm, folder):
    picture = read_pgm(pgm)
    height, width = picture.shape
    rows, columns = numpy.mgrid[1:height + 1, 1:width + 1]
    distance = numpy.hypot(rows - CENTRE[0], columns - CENTRE[1])
    picture[distance > RADIUS] = 255
    picture.tofile(os.path.join(folder, "masked.raw"))
    (numpy.abs(distance - RADIUS) <= 1).astype(numpy.uint8).tofile(os.path.join(folder, "rim.raw"))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "ct":
        ct(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "gsps":
        gsps(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "shuttered":
        shuttered(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] == "combined":
        combined(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "kept":
        kept(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "differences":
        differences(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "mask":
        mask(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
