# Writes small X-ray angiography multi-frames for the subtraction tests:
# xa8.dcm (8 bits, frames of 10, 13, a ramp, a ramp) and xa12.dcm (12 of 16
# bits, frames of 1200, 1000, 4095, a ramp), 4 rows of 5 columns each, and
# the subtraction runs below.
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

XA = "1.2.840.10008.5.1.4.1.1.12.1"


def write(path, frames, bits, items=None, signed=False, extra=None):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = XA
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = XA
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = "XA"
    ds.PatientName = "Subtraction^Test"
    # What a validator asks of every X-ray angiography multi-frame.
    ds.PatientID, ds.PatientBirthDate, ds.PatientSex = "DSA110", "19600101", "O"
    ds.StudyDate, ds.StudyTime, ds.StudyID, ds.AccessionNumber = "20240102", "101500", "1", ""
    ds.ReferringPhysicianName = ""
    ds.SeriesNumber, ds.InstanceNumber, ds.BodyPartExamined = 1, 1, "HEART"
    ds.Manufacturer, ds.PatientOrientation = "", ""
    ds.ImageType = ["ORIGINAL", "PRIMARY", "SINGLE PLANE"]
    ds.PixelIntensityRelationship = "LIN"
    ds.FrameTime, ds.FrameIncrementPointer = 66.7, 0x00181063
    ds.KVP, ds.RadiationSetting, ds.XRayTubeCurrent, ds.ExposureTime, ds.Exposure = 80, "GR", 400, 7, 3
    ds.PositionerMotion, ds.PositionerPrimaryAngle, ds.PositionerSecondaryAngle = "STATIC", 0, 0
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = len(frames)
    ds.Rows, ds.Columns = frames[0].shape
    ds.BitsAllocated = 8 if bits == 8 else 16
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 1 if signed else 0
    kind = (np.int8 if signed else np.uint8) if bits == 8 else np.uint16
    ds.PixelData = np.stack(frames).astype(kind).tobytes()
    if items:
        ds.MaskSubtractionSequence = items
        ds.RecommendedViewingMode = "SUB"
    if extra:
        extra(ds)
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


ramp = np.arange(20).reshape(4, 5)
write(sys.argv[1] + "/xa8.dcm", [np.full((4, 5), 10), np.full((4, 5), 13), ramp * 7, ramp * 3 + 50], 8)
write(sys.argv[1] + "/xa12.dcm", [np.full((4, 5), 1200), np.full((4, 5), 1000), np.full((4, 5), 4095), ramp * 150], 12)


def subtraction_item(mask_frames, frame_range, shift=None):
    item = Dataset()
    item.MaskOperation = "AVG_SUB"
    item.MaskFrameNumbers = mask_frames
    if frame_range:
        item.ApplicableFrameRange = frame_range
    if shift:
        item.MaskSubPixelShift = shift
    return item


# A 20-frame 12-bit run with mask frames 1 and 2 for frames 3 to 20, and the
# numpy reference of frames 3 to 20 subtracted at landscape 0.
rng = np.random.default_rng(110)
run = [rng.integers(0, 4096, size=(6, 8)) for _ in range(20)]
write(sys.argv[1] + "/xa20.dcm", run, 12, [subtraction_item([1, 2], [3, 20])])
mask = (run[0] + run[1]) // 2
reference = [np.clip((f + 4095 - mask) // 2, 0, 4095) for f in run[2:]]
open(sys.argv[1] + "/xa20_sub.raw", "wb").write(np.stack(reference).astype("<u2").tobytes())
# Mask frame numbers the run lacks, a shift, and an item left with none.
write(sys.argv[1] + "/xa20_bad.dcm", run, 12,
      [subtraction_item([0, 2, 21], [3, 20], [0.5, -1.5]), subtraction_item([0, 25], [])])
write(sys.argv[1] + "/xa20_none.dcm", run, 12, [subtraction_item([0, 21], [3, 20])])
# Window widths: 10 bits stored over 10 frames, signed 8 bits.
write(sys.argv[1] + "/wl10.dcm", [np.full((2, 2), f) for f in range(10)], 10)
write(sys.argv[1] + "/wl8s.dcm", [np.full((2, 2), 1), np.full((2, 2), 2)], 8, signed=True)


# The acquisition system's landscape factor in its private attribute, as a
# number in text and as a binary one.
def landscape(vr, value):
    def add(ds):
        ds.add_new(0x00190010, "LO", "TREVANE XA")
        ds.add_new(0x0019101E, vr, value)
    return add


write(sys.argv[1] + "/xa20_l40.dcm", run, 12, [subtraction_item([1, 2], [3, 20])], extra=landscape("IS", "40"))
write(sys.argv[1] + "/xa20_l75.dcm", run, 12, [subtraction_item([1, 2], [3, 20])], extra=landscape("SL", 75))
# Factors outside 0 to 100 percent.
write(sys.argv[1] + "/xa20_l150.dcm", run, 12, [subtraction_item([1, 2], [3, 20])], extra=landscape("IS", "150"))
write(sys.argv[1] + "/xa20_lneg.dcm", run, 12, [subtraction_item([1, 2], [3, 20])],
      extra=landscape("SL", -2147483648))


# Runs of the Tamrix system and of another, named after what sets them apart:
# manufacturer, bits stored, Recommended Viewing Mode, the system's own
# viewing mode ("-" when absent).
def tamrix(manufacturer, recommended, acquired):
    def add(ds):
        ds.Manufacturer, ds.ManufacturerModelName = manufacturer, "QV"
        ds.RecommendedViewingMode = recommended
        if acquired != "-":
            ds.add_new(0x00190011, "LO", "TREVANE XA VIEW")
            ds.add_new(0x0019119D, "CS", acquired)
    return add


for maker, name, depths in (("Trevane MEDICAL SYSTEMS", "tamrix", (12, 10)), ("Other Medical", "other", (12,))):
    for bits in depths:
        for recommended, acquired in (("NAT", "NAT"), ("NAT", "BOTH"), ("NAT", "SUB"), ("SUB", "SUB"),
                                      ("SUB", "NAT"), ("SUB", "-"), ("", "BOTH")):
            write(f"{sys.argv[1]}/{name}-{bits}-{recommended or 'none'}-{acquired}.dcm",
                  [np.full((2, 2), f) for f in range(3)], bits, [subtraction_item([1], [2, 3])],
                  extra=tamrix(maker, recommended, acquired))


# Runs with mask frames 1 and 2 for frames 3 to the last, and numpy's
# subtraction of them at several landscape factors, every sample read
# unsigned as the filter reads it: random 8, 12, 14 and 16 bits, and signed
# 12 bits whose negative samples read as words above the range.
def trunc_div(a, b):
    return np.sign(a) * (np.abs(a) // b)


def references(name, run, bits, signed=False):
    words = np.stack(run).astype(np.int16 if bits > 8 else np.int8 if signed else np.uint8)
    unsigned = words.view(np.uint16 if bits > 8 else np.uint8).astype(np.int64)
    write(f"{sys.argv[1]}/{name}.dcm", run, bits, [subtraction_item([1, 2], [3, len(run)])], signed=signed)
    top = (1 << bits) - 1
    mask = (unsigned[0] + unsigned[1]) // 2
    for landscape in (0, 1, 50, 99, 100):
        if landscape == 0:
            v = trunc_div(unsigned[2:] + top - mask, 2)
        else:
            w = (landscape + 100) * 256 // 200
            v = trunc_div((top - mask) * (256 - w) + w * unsigned[2:], 256)
        out = np.clip(v, 0, top).astype("<u2" if bits > 8 else np.uint8)
        open(f"{sys.argv[1]}/{name}_sub{landscape}.raw", "wb").write(out.tobytes())


references("run12", [rng.integers(0, 4096, size=(5, 7)) for _ in range(6)], 12)
references("run8", [rng.integers(0, 256, size=(5, 7)) for _ in range(6)], 8)
references("run12s", [rng.integers(-2048, 2048, size=(5, 7)) for _ in range(6)], 12, signed=True)
references("run14", [rng.integers(0, 1 << 14, size=(5, 7)) for _ in range(6)], 14)
references("run16", [rng.integers(0, 1 << 16, size=(5, 7)) for _ in range(6)], 16)


# Runs of 9 x 13 samples, more than one block of the filter's vector code,
# with mask frames 1 and 2, and numpy's subtraction of frames 3 and 4 through
# modality LUTs that are not the identity: the rescales below, each value
# worked out in doubles and rounded half up, and the 12-bit run's own Modality
# LUT Sequence.
RESCALES = [(-1024, 1), (-1024, 0.7), (3.25, -0.3), (0.5, 2.5), (0, 1000)]
LUT_TABLE = [(37 * i) % 5003 for i in range(4096)]


def modality_lut(ds):
    item = Dataset()
    item.add_new(0x00283002, "US", [4096, 0, 16])
    item.add_new(0x00283004, "LO", "MIXED")
    item.ModalityLUTType = "US"
    item.add_new(0x00283006, "US", LUT_TABLE)
    ds.ModalityLUTSequence = [item]


def through_luts(name, bits, extra=None):
    run = [rng.integers(0, 1 << bits, size=(9, 13)) for _ in range(4)]
    write(f"{sys.argv[1]}/{name}.dcm", run, bits, [subtraction_item([1, 2], [3, 4])], extra=extra)
    samples = np.stack(run).astype(np.int64)
    mask = (samples[0] + samples[1]) // 2
    top = (1 << bits) - 1
    tables = {f"r{k}": np.floor(np.arange(1 << 16) * slope + intercept + 0.5).astype(np.int64)
              for k, (intercept, slope) in enumerate(RESCALES)}
    if extra:
        tables["own"] = np.array(LUT_TABLE, dtype=np.int64)[np.clip(np.arange(1 << 16), 0, 4095)]
    for lut, table in tables.items():
        x, m = table[samples[2:]], table[mask]
        for landscape in (0, 1, 50, 99, 100):
            if landscape == 0:
                v = trunc_div(x + top - m, 2)
            else:
                w = (landscape + 100) * 256 // 200
                v = trunc_div((top - m) * (256 - w) + w * x, 256)
            out = np.clip(v, 0, top).astype("<u2" if bits > 8 else np.uint8)
            open(f"{sys.argv[1]}/{name}_{lut}_sub{landscape}.raw", "wb").write(out.tobytes())


through_luts("lut12", 12, modality_lut)
through_luts("lut8", 8)
through_luts("lut16", 16)
