#!/usr/bin/python3
"""Images for the viewport corner texts, written with pydicom.

annotviewport_peer.py DIR
  DIR/ct.dcm: an axial CT slice of 64 x 48 pixels at 0.5 mm with the
    attributes the seed templates show (patient, study, series, image,
    technique, window);
  DIR/xa.dcm: a four-frame X-ray angiography run whose positioner turns by
    one increment per frame, on plane A of a biplane system;
  DIR/xa3.dcm: a four-frame run with increment values for three frames.
"""
import os
import sys

import numpy
from peer_dataset import new_image

CT_IMAGE = "1.2.840.10008.5.1.4.1.1.2"
XA_IMAGE = "1.2.840.10008.5.1.4.1.1.12.1"


def patient(ds):
    ds.PatientName = "Quill^Ada^M"
    ds.PatientID = "PV-0071"
    ds.PatientBirthDate = "19610304"
    ds.PatientSex = "F"
    ds.InstitutionName = "Harbour Clinic"
    ds.StudyDescription = "CHEST ROUTINE"
    ds.StudyDate = "20261201"
    ds.StudyTime = "101502"
    ds.AccessionNumber = "ACC7102"
    ds.SeriesNumber = 3
    ds.InstanceNumber = 17
    ds.SeriesDescription = "Lung 1.0 B60f"


def ct(path):
    ds = new_image(48, 64, 12, False, "MONOCHROME2", sop_class=CT_IMAGE)
    patient(ds)
    ds.Modality = "CT"
    ds.SliceThickness = "1.0"
    ds.SliceLocation = "-120.5"
    ds.KVP = "120"
    ds.XRayTubeCurrent = 210
    ds.ConvolutionKernel = "B60f"
    ds.PixelSpacing = ["0.5", "0.5"]
    ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    ds.ImagePositionPatient = ["-16", "-12", "-120.5"]
    ds.WindowCenter = "1024"
    ds.WindowWidth = "2048"
    ramp = (numpy.add.outer(numpy.arange(48) * 40, numpy.arange(64) * 30) % 4096).astype(numpy.uint16)
    ds.PixelData = ramp.tobytes()
    ds.save_as(path, write_like_original=False)


def xa(path, frames, increments):
    ds = new_image(32, 32, 8, False, "MONOCHROME2", sop_class=XA_IMAGE)
    patient(ds)
    ds.Modality = "XA"
    ds.ImageType = ["ORIGINAL", "PRIMARY", "BIPLANE A"]
    ds.NumberOfFrames = frames
    ds.PositionerPrimaryAngle = "30"
    ds.PositionerSecondaryAngle = "-12.5"
    ds.PositionerPrimaryAngleIncrement = increments
    ds.PositionerSecondaryAngleIncrement = ["0"]
    ds.PixelData = bytes(range(32)) * 32 * frames
    ds.save_as(path, write_like_original=False)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    ct(os.path.join(out, "ct.dcm"))
    # Per frame 30, 10, -10, -30: LAO turning into RAO.
    xa(os.path.join(out, "xa.dcm"), 4, ["-20"])
    # One value for each of the first three frames: 30 + (0, -45, 5); the
    # fourth frame has none.
    xa(os.path.join(out, "xa3.dcm"), 4, ["0", "-45", "5"])


if __name__ == "__main__":
    main()
