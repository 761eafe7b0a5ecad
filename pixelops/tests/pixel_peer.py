"""pydicom's side of the PixelOps tests: the fixtures, and what the files
our operations wrote mean to pydicom (patient points of pixel centres,
modality values, overlay bits, icon items of a DICOMDIR).

usage: pixel_peer.py fixtures DIR | points ORIGINAL TURNED | modality ORIGINAL CHANGED TOLERANCE
       | overlay ORIGINAL BURNT VALUE | dicomdir PATH"""
import os
import sys

import numpy as np
import pydicom
from pydicom.pixel_data_handlers.util import apply_modality_lut
from pydicom.uid import generate_uid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pixelvane", "tests"))
import peer_dataset  # noqa: E402

CT = "1.2.840.10008.5.1.4.1.1.2"
SC = "1.2.840.10008.5.1.4.1.1.7"
ROWS, COLUMNS = 5, 7


def new_image(sop_class, bits, signed, photometric, samples=1, planar=0, rows=ROWS, columns=COLUMNS):
    ds = peer_dataset.new_image(rows, columns, bits, signed, photometric, sop_class)
    ds.FrameOfReferenceUID = generate_uid()
    ds.PatientName, ds.PatientID, ds.PatientBirthDate, ds.PatientSex = "Peer^Pixel", "PX1", "19700101", "O"
    ds.StudyDate, ds.StudyTime, ds.AccessionNumber, ds.ReferringPhysicianName, ds.StudyID = \
        "20240101", "120000", "A1", "", "1"
    ds.Modality = "CT" if sop_class == CT else "OT"
    ds.SeriesNumber, ds.InstanceNumber = 1, 1
    ds.Manufacturer = "Peer"
    if sop_class == SC:
        ds.ConversionType = "WSD"
    else:
        ds.Laterality = ""
    ds.SamplesPerPixel = samples
    if samples > 1:
        ds.PlanarConfiguration = planar
    return ds


def add_ct(ds, slope, intercept):
    ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
    ds.KVP, ds.AcquisitionNumber = 120, 1
    ds.RescaleSlope, ds.RescaleIntercept, ds.RescaleType = slope, intercept, "HU"
    ds.PositionReferenceIndicator = ""
    ds.SliceThickness = 1
    ds.PatientPosition = "HFS"
    # An oblique plane and unequal spacings, so that a swapped axis shows.
    a = np.radians(30)
    ds.ImageOrientationPatient = [round(float(np.cos(a)), 8), round(float(np.sin(a)), 8), 0.0, 0.0, 0.0, -1.0]
    ds.ImagePositionPatient = [10.0, -20.0, 30.0]
    ds.PixelSpacing = [0.7, 0.4]


def write(ds, array, path):
    ds.PixelData = array.tobytes()
    ds.save_as(path, write_like_original=False)


def fixtures(folder):
    index = np.arange(ROWS * COLUMNS).reshape(ROWS, COLUMNS)
    ds = new_image(SC, 8, False, "MONOCHROME2")
    write(ds, (index * 7 % 256).astype(np.uint8), folder + "/grey8.dcm")
    ds = new_image(CT, 12, False, "MONOCHROME2")
    add_ct(ds, 1, -1024)
    write(ds, (index * 117).astype(np.uint16), folder + "/grey16.dcm")
    rgb = np.stack([index * 7 % 256, index // COLUMNS * 50, index % COLUMNS * 30], axis=-1).astype(np.uint8)
    ds = new_image(SC, 8, False, "RGB", 3, 0)
    write(ds, rgb, folder + "/rgb.dcm")
    ds = new_image(SC, 8, False, "RGB", 3, 1)
    write(ds, np.ascontiguousarray(rgb.transpose(2, 0, 1)), folder + "/rgbplanar.dcm")
    ds = new_image(SC, 8, False, "YBR_FULL", 3, 0)
    write(ds, rgb, folder + "/ybr.dcm")
    ds = new_image(SC, 8, False, "PALETTE COLOR")
    for colour, shift in (("Red", 0), ("Green", 3), ("Blue", 5)):
        setattr(ds, colour + "PaletteColorLookupTableDescriptor", [256, 0, 16])
        setattr(ds, colour + "PaletteColorLookupTableData",
                (np.arange(256, dtype=np.uint16) << shift).astype("<u2").tobytes())
    write(ds, (index * 7 % 256).astype(np.uint8), folder + "/palette.dcm")
    # Modality values over the whole stored range, the extremes included.
    values = np.linspace(0, 4095, ROWS * COLUMNS).astype(np.int32).reshape(ROWS, COLUMNS)
    ds = new_image(CT, 12, False, "MONOCHROME2")
    add_ct(ds, 1, -1024)
    write(ds, values.astype(np.uint16), folder + "/ct12u.dcm")
    ds = new_image(CT, 12, True, "MONOCHROME2")
    add_ct(ds, 2.5, -10)
    signed = (values - 2048).astype(np.int16)
    write(ds, (signed.astype(np.uint16) & 0x0FFF), folder + "/ct12s.dcm")
    ds = new_image(CT, 16, True, "MONOCHROME2")
    add_ct(ds, 0.5, 100)
    write(ds, np.linspace(-32768, 32767, ROWS * COLUMNS).astype(np.int16).reshape(ROWS, COLUMNS),
          folder + "/ct16s.dcm")
    big = new_image(CT, 12, False, "MONOCHROME2", rows=32, columns=24)
    add_ct(big, 1, -1024)
    write(big, (np.arange(32 * 24).reshape(32, 24) * 5).astype(np.uint16), folder + "/overlay.dcm")


def stored(ds):
    """The stored values in their sign, whatever lies above the stored bits."""
    arr = ds.pixel_array.astype(np.int64) & ((1 << ds.BitsStored) - 1)
    if ds.PixelRepresentation == 1:
        arr = np.where(arr >= 1 << (ds.BitsStored - 1), arr - (1 << ds.BitsStored), arr)
    return arr


def centres(ds):
    rows, columns = np.mgrid[0:ds.Rows, 0:ds.Columns]
    iop = np.array(ds.ImageOrientationPatient, dtype=float)
    row_spacing, column_spacing = (float(v) for v in ds.PixelSpacing)
    return (np.array(ds.ImagePositionPatient, dtype=float)
            + columns[..., None] * column_spacing * iop[:3] + rows[..., None] * row_spacing * iop[3:])


def points(original_path, turned_path):
    original, turned = pydicom.dcmread(original_path), pydicom.dcmread(turned_path)
    # Each value names its pixel of the original.
    where = {int(v): (r, c) for (r, c), v in np.ndenumerate(stored(original))}
    before, after = centres(original), centres(turned)
    worst = 0.0
    for (r, c), v in np.ndenumerate(stored(turned)):
        worst = max(worst, float(np.abs(after[r, c] - before[where[int(v)]]).max()))
    print("largest distance %.6f mm" % worst)
    return 0 if worst < 1e-3 else 1


def modality(original_path, changed_path, tolerance):
    original, changed = pydicom.dcmread(original_path), pydicom.dcmread(changed_path)
    a = apply_modality_lut(stored(original), original)
    b = apply_modality_lut(stored(changed), changed)
    worst = float(np.abs(a - b).max())
    print("largest change %.6f, photometric %s" % (worst, changed.PhotometricInterpretation))
    return 0 if worst <= float(tolerance) else 1


def overlay(original_path, burnt_path, value):
    original, burnt = pydicom.dcmread(original_path), pydicom.dcmread(burnt_path)
    mask = original.overlay_array(0x6000).astype(bool)
    before, after = stored(original), stored(burnt)
    wrong = int(np.count_nonzero(after[mask] != int(value))) + int(np.count_nonzero(after[~mask] != before[~mask]))
    print("set %d, wrong %d, overlay left %s" % (int(mask.sum()), wrong, "OverlayData" in burnt))
    return 0 if wrong == 0 and mask.any() else 1


def dicomdir(path):
    ds = pydicom.dcmread(path)
    images = [r for r in ds.DirectoryRecordSequence if r.DirectoryRecordType == "IMAGE"]
    for record in images:
        icons = record.get("IconImageSequence")
        if icons is None:
            print("none")
            continue
        icon = icons[0]
        print("%d %dx%d %s %d" % (len(icons), icon.Columns, icon.Rows, icon.PhotometricInterpretation,
                                  len(icon.PixelData)))
    return 0


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    sys.exit({"fixtures": lambda: fixtures(*args) or 0, "points": lambda: points(*args),
              "modality": lambda: modality(*args), "overlay": lambda: overlay(*args),
              "dicomdir": lambda: dicomdir(*args)}[command]())
