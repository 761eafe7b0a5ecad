#!/usr/bin/python3
"""Writes the peer fixtures of the field tests into OUTDIR.

  gen_field_cases.py OUTDIR

- charsets.txt: one line per character-set example of pydicom, naming
  <example>.dump beside it: a dump2dcm input with the example's Specific
  Character Set, its Patient's Name as its raw bytes, and one element or
  more of every value representation that a field carries.
- pixels/: a 5-frame 8-bit image of 48 rows and 64 columns as pydicom writes
  it (image.dcm), compressed by DCMTK's dcmcjpeg to JPEG Baseline
  (jpeg.dcm); native.bin, its first frame's bytes; stream.bin, the
  encapsulated pixel data value of jpeg.dcm (items and delimiter) as it
  travels in a message; frame<i>.bin, the JPEG frames as pydicom's
  encapsulation code splits them.
Run with Debian's python3, which has pydicom and numpy.
"""
import glob
import os
import subprocess
import sys
import warnings

import numpy
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import generate_pixel_data_frame
from pydicom.uid import ExplicitVRLittleEndian, SecondaryCaptureImageStorage, generate_uid

# Elements of every kind, as dump2dcm reads them: tag, VR, value.
ELEMENTS = [
    ("0008,0008", "CS", "[ORIGINAL\\PRIMARY\\AXIAL]"),
    ("0008,0016", "UI", "[1.2.840.10008.5.1.4.1.1.7]"),
    ("0008,001A", "UI", "[1.2.3.4\\1.2.3.5.6]"),
    ("0008,0020", "DA", "[20040315]"),
    ("0008,002A", "DT", "[20040315123005.250000]"),
    ("0008,0030", "TM", "[123005.25]"),
    ("0008,0050", "SH", "[ACC-0815]"),
    ("0008,0060", "CS", "[OT]"),
    ("0008,0080", "LO", "[General Hospital]"),
    ("0008,0081", "ST", "[Main Street 1, Springfield]"),
    ("0008,0119", "UC", "[a long code value]"),
    ("0008,1060", "PN", "[Smith^John\\Doe^Jane]"),
    ("0008,1161", "UL", "1\\7\\4000000000"),
    ("0010,1000", "LO", "[ID-1\\ID-2]"),
    ("0010,1010", "AS", "[045Y]"),
    ("0010,4000", "LT", "[Comments of the reader]"),
    ("0018,0050", "DS", "[2.5]"),
    ("0018,106E", "UL", "123456"),
    ("0018,1310", "US", "0\\256\\256\\0"),
    ("0018,1637", "UL", "3000000000"),
    ("0018,6020", "SL", "-70000"),
    ("0018,6022", "SL", "70000"),
    ("0018,9089", "FD", "0.25\\-0.5\\1"),
    ("0018,9219", "SS", "-5"),
    ("0018,9436", "SS", "-300"),
    ("0018,9461", "FL", "0.125\\512"),
    ("0020,0013", "IS", "[7]"),
    ("0020,0032", "DS", "[-125\\-125.5\\50]"),
    ("0020,9165", "AT", "(0018,1063)"),
    ("0028,0009", "AT", "(0018,1063)\\(0018,1065)"),
    ("0028,0010", "US", "48"),
    ("0028,0011", "US", "64"),
    ("0028,0034", "IS", "[1\\2]"),
    ("0040,A160", "UT", "[An unlimited text]"),
    ("0040,A162", "SL", "-1\\2\\-3"),
    ("0042,0011", "OB", "25\\50\\44\\46\\2d"),
    ("0072,007E", "SS", "-1\\2\\-3"),
    ("0089,0000", None, None),  # marks where the example's texts go
    ("0016,002B", "OB", "01\\02\\03\\04"),
    ("0028,1201", "OW", "0001\\00ff\\ff00"),
    ("0012,0052", "FD", "2.75"),
    ("0010,9431", "FL", "12.5"),
    ("0008,1196", "US", "65535"),
]


def raw(ds, tag):
    value = ds.get_item(tag).value
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("ascii")
    return "\\".join(value).encode("ascii")


def write_dump(path, ds):
    lines = [b"(0008,0005) CS [" + raw(ds, 0x00080005) + b"]"]
    for tag, vr, value in ELEMENTS:
        if vr is None:
            if 0x00100010 in ds:
                lines.append(b"(0010,0010) PN [" + raw(ds, 0x00100010) + b"]")
            continue
        lines.append(("(%s) %s %s" % (tag, vr, value)).encode("ascii"))
    # dump2dcm wants its elements in tag order.
    lines.sort(key=lambda line: line[1:10])
    with open(path, "wb") as f:
        f.write(b"\n".join(lines) + b"\n")


def write_pixels(out):
    os.makedirs(out, exist_ok=True)
    rows, columns, frames = 48, 64, 5
    y, x = numpy.mgrid[0:rows, 0:columns]
    pixels = numpy.stack([((x * 4 + y * 2 + 40 * k) % 256) for k in range(frames)]).astype(numpy.uint8)

    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SecondaryCaptureImageStorage
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = frames
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = 8
    ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 0
    ds.PixelData = pixels.tobytes()
    image = os.path.join(out, "image.dcm")
    ds.save_as(image, write_like_original=False)
    with open(os.path.join(out, "native.bin"), "wb") as f:
        f.write(pixels[0].tobytes())

    jpeg = os.path.join(out, "jpeg.dcm")
    subprocess.run(["dcmcjpeg", "+eb", image, jpeg], check=True)
    compressed = pydicom.dcmread(jpeg)
    with open(os.path.join(out, "stream.bin"), "wb") as f:
        f.write(compressed.PixelData + b"\xfe\xff\xdd\xe0\x00\x00\x00\x00")
    for index, frame in enumerate(generate_pixel_data_frame(compressed.PixelData, frames)):
        with open(os.path.join(out, "frame%d.bin" % index), "wb") as f:
            f.write(frame)


def main():
    warnings.simplefilter("ignore")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(os.path.dirname(pydicom.__file__), "data", "charset_files")
    names = []
    for path in sorted(glob.glob(os.path.join(folder, "*.dcm"))):
        ds = pydicom.dcmread(path)
        if 0x00080005 not in ds:
            continue
        name = os.path.splitext(os.path.basename(path))[0]
        write_dump(os.path.join(out, name + ".dump"), ds)
        names.append(name)
    write_pixels(os.path.join(out, "pixels"))
    with open(os.path.join(out, "charsets.txt"), "w") as f:
        f.write("".join(name + "\n" for name in names))


if __name__ == "__main__":
    main()
