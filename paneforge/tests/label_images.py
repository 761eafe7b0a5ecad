"""The images whose labels the UI utilities' tests read, written by pydicom.

label_images.py OUT: OUT/ct.dcm (CT, series 3, instance 12), OUT/sc.dcm
(secondary capture, series 3, instance 12), OUT/xa_b.dcm (X-ray angiography,
Image Type ORIGINAL\\PRIMARY\\BIPLANE B), OUT/xa_own.dcm (the same from the
maker whose planes are frontal and lateral), all of one study, two series.
"""
import os
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

STUDY = "1.2.826.0.1.3680043.8.498.92.1"


def write(path, sop_class, sop, series, series_number, instance, modality, image_type=None, maker=None):
    ds = Dataset()
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = sop
    ds.StudyInstanceUID = STUDY
    ds.SeriesInstanceUID = series
    ds.SeriesNumber = series_number
    ds.InstanceNumber = instance
    ds.Modality = modality
    ds.PatientName = "Label^Test"
    if image_type:
        ds.ImageType = image_type
    if maker:
        ds.Manufacturer, ds.ManufacturerModelName = maker
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = sop
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


def main(out):
    os.makedirs(out, exist_ok=True)
    ct, sc, xa = "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.5.1.4.1.1.12.1"
    first, second = STUDY + ".1", STUDY + ".2"
    write(os.path.join(out, "ct.dcm"), ct, STUDY + ".1.1", first, 3, 12, "CT")
    write(os.path.join(out, "sc.dcm"), sc, STUDY + ".1.2", first, 3, 12, "OT")
    write(os.path.join(out, "xa_b.dcm"), xa, STUDY + ".2.1", second, 7, 1, "XA", ["ORIGINAL", "PRIMARY", "BIPLANE B"])
    write(os.path.join(out, "xa_own.dcm"), xa, STUDY + ".2.2", second, 7, 2, "XA", ["ORIGINAL", "PRIMARY", "BIPLANE B"],
          ("Trevane MEDICAL SYSTEMS", "Zorbex"))


if __name__ == "__main__":
    main(sys.argv[1])
