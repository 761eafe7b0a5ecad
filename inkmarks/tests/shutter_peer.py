#!/usr/bin/python3
"""Shows a display shutter of ours to DCMTK's dcmp2pgm.

usage: shutter_peer.py STATE WORKDIR WIDTH HEIGHT [MASKED]
STATE holds the shutter attributes as we wrote them. An 8-bit image of
the size and a presentation state for it are made, the state taking the
shutter attributes from STATE unchanged; dcmp2pgm renders the image
through the state. Printed: the shutter lines of what dcmp2pgm read.
(dcmp2pgm paints only bitmap shutters into its output; the geometric
ones it reads are for the viewer to paint.) With MASKED, dcmp2pgm's
picture is written there as raw bytes, a row after the other, with what
lies outside the polygonal shutter dcmp2pgm read painted in the high
byte of its presentation value by PIL's polygon filler (the vertices at
the centres of the pixels they name).
"""
import os
import subprocess
import sys

import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

state_path, work, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
ours = pydicom.dcmread(state_path)


def new(sop_class, instance):
    d = Dataset()
    d.file_meta = FileMetaDataset()
    d.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    d.file_meta.MediaStorageSOPClassUID = d.SOPClassUID = sop_class
    d.file_meta.MediaStorageSOPInstanceUID = d.SOPInstanceUID = instance
    d.is_little_endian, d.is_implicit_VR = True, False
    d.PatientName, d.PatientID = "Peer^Shutter", "SHUT1"
    d.StudyInstanceUID = study
    d.StudyDate, d.StudyTime = "20260101", "120000"
    return d


study = generate_uid()
image = new("1.2.840.10008.5.1.4.1.1.7", generate_uid())
image.Modality = "OT"
image.SeriesInstanceUID = generate_uid()
image.Rows, image.Columns = height, width
image.SamplesPerPixel, image.PhotometricInterpretation = 1, "MONOCHROME2"
image.BitsAllocated, image.BitsStored, image.HighBit, image.PixelRepresentation = 8, 8, 7, 0
image.WindowCenter, image.WindowWidth = 128, 256
image.PixelData = bytes([100]) * (width * height)
image_path = os.path.join(work, "image.dcm")
image.save_as(image_path, write_like_original=False)

ps = new("1.2.840.10008.5.1.4.1.1.11.1", generate_uid())
ps.Modality = "PR"
ps.SeriesInstanceUID = generate_uid()
ps.ContentLabel = "REGION"
ps.PresentationCreationDate, ps.PresentationCreationTime = "20260101", "120000"
ps.InstanceNumber = 1
ref = Dataset()
ref.SeriesInstanceUID = image.SeriesInstanceUID
item = Dataset()
item.ReferencedSOPClassUID, item.ReferencedSOPInstanceUID = image.SOPClassUID, image.SOPInstanceUID
ref.ReferencedImageSequence = [item]
ps.ReferencedSeriesSequence = [ref]
area = Dataset()
area.DisplayedAreaTopLeftHandCorner = [1, 1]
area.DisplayedAreaBottomRightHandCorner = [width, height]
area.PresentationSizeMode = "SCALE TO FIT"
area.PresentationPixelAspectRatio = [1, 1]
ps.DisplayedAreaSelectionSequence = [area]
ps.PresentationLUTShape = "IDENTITY"
for element in ours:
    if element.tag.group == 0x0018 and 0x1600 <= element.tag.element <= 0x1622:
        ps.add(element)
state = os.path.join(work, "state.dcm")
ps.save_as(state, write_like_original=False)

out = os.path.join(work, "out.pgm")
run = subprocess.run(["dcmp2pgm", "-v", "-p", state, image_path, out], check=True, capture_output=True, text=True)
polygon, value = None, 0
for line in (run.stdout + run.stderr).splitlines():
    if "shutter" in line.lower():
        line = line.split(": ", 1)[1] if line.startswith("I: ") else line
        print(line)
        if line.startswith("Polygonal shutter: points="):
            pairs = line.split("coordinates=", 1)[1].strip().rstrip(",").split(",")
            # DCMTK prints each vertex as column\row, 1-based.
            polygon = [tuple(float(v) - 1 for v in pair.strip().split("\\")) for pair in pairs]
        if line.startswith("Shutter presentation value: "):
            value = int(line.rsplit(" ", 1)[1], 16) >> 8

if len(sys.argv) > 5:
    from PIL import Image, ImageDraw

    with open(out, "rb") as f:
        data = f.read()
    picture = Image.frombytes("L", (width, height), data[len(data) - width * height:])
    if polygon:
        inside = Image.new("L", (width, height), 0)
        ImageDraw.Draw(inside).polygon(polygon, fill=255, outline=255)
        picture = Image.composite(picture, Image.new("L", (width, height), value), inside)
    with open(sys.argv[5], "wb") as f:
        f.write(picture.tobytes())
