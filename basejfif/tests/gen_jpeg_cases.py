#!/usr/bin/python3
"""Writes the JPEG test cases of the BaseJfif tests from pydicom's test
files: per file the first frame's JPEG stream (.jpg), the pixels that DCMTK's
dcmdjpeg decodes from it (.ref, little-endian, colour by pixel), and one
manifest line (cases.txt) with the file's pixel description and the
interpretation that dcmdjpeg gives the decoded pixels. Also the sources of
the encoding tests (sources.txt, pixels in .raw): JPGExtended.dcm decoded by
dcmdjpeg (ext_native.dcm), a copy of that image windowed to 8 bits
(grey8_native.dcm) and pydicom's uncompressed 256 x 256 RGB image.

Usage: gen_jpeg_cases.py OUTPUT_FOLDER
"""
import glob
import os
import subprocess
import sys

import numpy
import pydicom
from pydicom.encaps import generate_pixel_data_frame

FOLDER = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")
PATTERNS = [
    "SC_rgb_jpeg_dcmtk.dcm",
    "SC_rgb_dcmtk_+eb+*.dcm",
    "SC_rgb_small_odd_jpeg.dcm",
    "SC_jpeg_no_color_transform*.dcm",
    "JPEG-lossy.dcm",
    "JPGExtended.dcm",
]


def dcmdjpeg(source, target):
    subprocess.run(["dcmdjpeg", source, target], check=True)
    return pydicom.dcmread(target)


def by_pixel(ds):
    """The decoded pixel bytes, colour by pixel, little-endian."""
    array = ds.pixel_array  # (rows, columns, samples) whatever the planar configuration
    return numpy.ascontiguousarray(array.astype(array.dtype.newbyteorder("<"))).tobytes()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    files = sorted({f for p in PATTERNS for f in glob.glob(os.path.join(FOLDER, p))})
    for path in files:
        name = os.path.basename(path)
        stem = os.path.splitext(name)[0]
        ds = pydicom.dcmread(path)
        frames = int(ds.get("NumberOfFrames", 1) or 1)
        frame = next(generate_pixel_data_frame(ds.PixelData, frames))
        with open(os.path.join(out, stem + ".jpg"), "wb") as f:
            f.write(frame)
        ref = dcmdjpeg(path, os.path.join(out, stem + ".dcmdjpeg.dcm"))
        pixels = by_pixel(ref)
        with open(os.path.join(out, stem + ".ref"), "wb") as f:
            f.write(pixels[: len(pixels) // frames])
        lines.append("\t".join(str(v) for v in [
            stem, ds.file_meta.TransferSyntaxUID, ds.Rows, ds.Columns, ds.BitsAllocated, ds.BitsStored,
            ds.HighBit, ds.PixelRepresentation, ds.SamplesPerPixel, ds.PhotometricInterpretation,
            ds.get("PlanarConfiguration", 0), ref.PhotometricInterpretation]))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    # Encoding sources: the 12-bit image uncompressed, and windowed to 8 bits.
    ext = dcmdjpeg(os.path.join(FOLDER, "JPGExtended.dcm"), os.path.join(out, "ext_native.dcm"))
    pixels = ext.pixel_array.astype(numpy.float64)
    top = max(float(numpy.percentile(pixels, 99.5)), 1.0)
    grey = numpy.clip(pixels / top * 255.0, 0, 255).astype(numpy.uint8)
    ext.BitsAllocated = ext.BitsStored = 8
    ext.HighBit = 7
    ext.PixelData = grey.tobytes()
    ext.save_as(os.path.join(out, "grey8_native.dcm"))

    # The sources' pixels and descriptions, for the encoders.
    lines = []
    for name, path in [("ext_native", os.path.join(out, "ext_native.dcm")),
                       ("grey8_native", os.path.join(out, "grey8_native.dcm")),
                       ("rgb_native", os.path.join(FOLDER, "SC_rgb_jpeg_dcmd.dcm"))]:
        ds = pydicom.dcmread(path)
        with open(os.path.join(out, name + ".raw"), "wb") as f:
            f.write(by_pixel(ds))
        lines.append("\t".join(str(v) for v in [
            name, path, ds.Rows, ds.Columns, ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation,
            ds.SamplesPerPixel, ds.PhotometricInterpretation]))
    with open(os.path.join(out, "sources.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
