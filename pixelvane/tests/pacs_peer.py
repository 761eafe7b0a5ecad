#!/usr/bin/python3
"""Peer side of the PACS presentation-state tests.

pacs_peer.py image OUT
  OUT/img.dcm: a MONOCHROME2 12-bit CT-like image, 16 x 24, with pixel
  spacing 0.5\\0.25 and rescale values, of study 1.2.826.0.1.3680043.73.2.
pacs_peer.py gsps OUT
  Turns OUT/mk.dcm, which DCMTK's dcmpsmk made for img.dcm, into what a
  PACS sends: no Series Instance UID, the content label ABC, a displayed
  area item per image, and a graphic annotation of three text objects: a
  plain text, an empty one with an unknown type keyword in the private
  attribute (4105,1001), and a spine label. Writes OUT/pacs1.dcm and
  OUT/pacs2.dcm, the second under a new SOP Instance UID.
"""
import sys

from array import array
import pydicom
from peer_dataset import new_image
from pydicom.dataset import Dataset
from pydicom.sequence import Sequence
from pydicom.uid import generate_uid

STUDY = "1.2.826.0.1.3680043.73.2"


def image(out):
    ds = new_image(16, 24, 12, False, "MONOCHROME2", "1.2.840.10008.5.1.4.1.1.7", STUDY, STUDY + ".1",
                   STUDY + ".1.1")
    ds.PatientName = "Pacs^Repair"
    ds.PatientID = "P73"
    ds.PatientBirthDate = "19700101"
    ds.PatientSex = "O"
    ds.StudyDate = "20261216"
    ds.StudyTime = "120000"
    ds.ReferringPhysicianName = ""
    ds.StudyID = "73"
    ds.AccessionNumber = "A73"
    ds.SeriesNumber = 1
    ds.InstanceNumber = 1
    ds.ConversionType = "WSD"
    ds.Laterality = ""
    ds.PatientOrientation = ""
    ds.PixelSpacing = [0.5, 0.25]
    ds.RescaleIntercept = -1024
    ds.RescaleSlope = 1
    ds.RescaleType = "HU"
    ds.PixelData = array("H", [(x * 150 + y * 40) % 4096 for y in range(16) for x in range(24)]).tobytes()
    ds.save_as(out + "/img.dcm", write_like_original=False)


def text(value, box, keyword=None):
    item = Dataset()
    item.BoundingBoxAnnotationUnits = "PIXEL"
    item.BoundingBoxTopLeftHandCorner = box[:2]
    item.BoundingBoxBottomRightHandCorner = box[2:]
    item.BoundingBoxTextHorizontalJustification = "LEFT"
    item.UnformattedTextValue = value
    if keyword is not None:
        item.private_block(0x4105, "PACS VIEWER", create=True).add_new(0x01, "CS", keyword)
    return item


def gsps(out):
    ds = pydicom.dcmread(out + "/mk.dcm")
    del ds.SeriesInstanceUID
    ds.ContentLabel = "ABC"
    ds.Laterality = ""
    ref = Dataset()
    ref.ReferencedSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ref.ReferencedSOPInstanceUID = STUDY + ".1.1"
    area = ds.DisplayedAreaSelectionSequence[0]
    area.ReferencedImageSequence = Sequence([ref])
    layer = Dataset()
    layer.GraphicLayer = "PACS"
    layer.GraphicLayerOrder = 1
    ds.GraphicLayerSequence = Sequence([layer])
    annotation = Dataset()
    annotation.ReferencedImageSequence = Sequence([ref])
    annotation.GraphicLayer = "PACS"
    annotation.TextObjectSequence = Sequence([
        text("Hello", [2, 3, 20, 9]),
        text("", [2, 10, 20, 14], "NOPE"),
        text("L3:~:0:~:x:~:y", [4, 4, 12, 8]),
    ])
    ds.GraphicAnnotationSequence = Sequence([annotation])
    ds.save_as(out + "/pacs1.dcm", write_like_original=False)
    ds.SOPInstanceUID = generate_uid()
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    ds.save_as(out + "/pacs2.dcm", write_like_original=False)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "image":
        image(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "gsps":
        gsps(sys.argv[2])
    else:
        sys.exit(__doc__)
