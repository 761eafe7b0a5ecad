#!/usr/bin/python3
"""Images for the display algorithms' peer tests, made by pydicom: smooth
patterns with some noise, sizes whose rows are no multiple of 4.

display_peer.py DIR
  writes grey8, grey8s, grey12m1 (MONOCHROME1, rescaled), grey16, rgb,
  palette, frames (three frames), overlay (a 6000 plane), cr (a MONOCHROME1
  computed radiograph), us (an RGB ultrasound frame), grey16big (512 x 512,
  16 of 16 bits stored, rescaled, noise over the whole range) and grey16sbig
  (the same signed, without rescaling) as
  DIR/<name>.dcm; and ct_x2 and mr_x2, pydicom's CT and MR slices enlarged
  twice by PIL's bilinear filter, which mixes the samples around each
  pixel's centre (floored as the display's integer mix is).
"""
import sys

import numpy
import pydicom
import pydicom.data
from peer_dataset import new_image
from PIL import Image
from pydicom.uid import ComputedRadiographyImageStorage, UltrasoundImageStorage

ROWS, COLUMNS = 37, 53


def pattern(low, high, seed):
    y, x = numpy.mgrid[0:ROWS, 0:COLUMNS]
    smooth = 0.5 + 0.25 * numpy.sin(x / 5.0 + seed) + 0.25 * numpy.cos(y / 4.0 - seed)
    noise = numpy.random.default_rng(seed).uniform(-0.08, 0.08, smooth.shape)
    return numpy.clip(low + (smooth + noise) * (high - low), low, high).round().astype(numpy.int64)


def grey(bits, signed, photometric="MONOCHROME2", frames=1, rescale=None, **kind):
    ds = new_image(ROWS, COLUMNS, bits, signed, photometric, **kind)
    low, high = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)
    kind = {(8, False): numpy.uint8, (8, True): numpy.int8, (16, False): numpy.uint16, (16, True): numpy.int16}
    data = [pattern(low, high, seed).astype(kind[(ds.BitsAllocated, signed)]) for seed in range(frames)]
    if frames > 1:
        ds.NumberOfFrames = frames
    if rescale:
        ds.RescaleSlope, ds.RescaleIntercept = rescale
        ds.RescaleType = "US"
    ds.PixelData = b"".join(d.tobytes() for d in data)
    return ds


def colour(**kind):
    ds = new_image(ROWS, COLUMNS, 8, False, "RGB", **kind)
    ds.SamplesPerPixel = 3
    ds.PlanarConfiguration = 0
    planes = [pattern(0, 255, seed) for seed in (1, 2, 3)]
    ds.PixelData = numpy.stack(planes, axis=-1).astype(numpy.uint8).tobytes()
    return ds


def palette():
    ds = new_image(ROWS, COLUMNS, 8, False, "PALETTE COLOR")
    ramp = numpy.arange(256)
    for name, table in (("Red", ramp), ("Green", 255 - ramp), ("Blue", (ramp * 3) % 256)):
        setattr(ds, name + "PaletteColorLookupTableDescriptor", [256, 0, 16])
        setattr(ds, name + "PaletteColorLookupTableData", (table * 257).astype("<u2").tobytes())
    ds.PixelData = pattern(0, 255, 4).astype(numpy.uint8).tobytes()
    return ds


def overlay():
    ds = grey(8, False)
    plane = numpy.zeros((ROWS, COLUMNS), dtype=numpy.uint8)
    plane[5:12, 7:30] = 1
    plane[20:34, 40:44] = 1
    ds.add_new(0x60000010, "US", ROWS)
    ds.add_new(0x60000011, "US", COLUMNS)
    ds.add_new(0x60000040, "CS", "G")
    ds.add_new(0x60000050, "SS", [1, 1])
    ds.add_new(0x60000100, "US", 1)
    ds.add_new(0x60000102, "US", 0)
    ds.add_new(0x60003000, "OW", numpy.packbits(plane.ravel(), bitorder="little").tobytes())
    return ds


def grey16big():
    ds = new_image(512, 512, 16, False, "MONOCHROME2")
    ds.RescaleSlope, ds.RescaleIntercept, ds.RescaleType = 2, -1024, "US"
    ds.PixelData = numpy.random.default_rng(16).integers(0, 65536, (512, 512)).astype(numpy.uint16).tobytes()
    return ds


def grey16sbig():
    ds = new_image(512, 512, 16, True, "MONOCHROME2")
    ds.RescaleSlope, ds.RescaleIntercept, ds.RescaleType = 1, 0, "US"
    ds.PixelData = numpy.random.default_rng(17).integers(-32768, 32768, (512, 512)).astype(numpy.int16).tobytes()
    return ds


def enlarged(name):
    ds = pydicom.dcmread(pydicom.data.get_testdata_file(name))
    samples = ds.pixel_array
    wide = Image.fromarray(samples.astype(numpy.float32), "F").resize(
        (2 * ds.Columns, 2 * ds.Rows), Image.Resampling.BILINEAR)
    ds.PixelData = numpy.floor(numpy.asarray(wide)).astype(samples.dtype).tobytes()
    ds.Rows, ds.Columns = 2 * ds.Rows, 2 * ds.Columns
    return ds


def modality(ds, name):
    ds.Modality = name
    return ds


def main(folder):
    made = {
        "grey8": grey(8, False),
        "grey8s": grey(8, True),
        "grey12m1": grey(12, False, "MONOCHROME1", rescale=(2, -1024)),
        "grey16": grey(16, False),
        "rgb": colour(),
        "palette": palette(),
        "frames": grey(12, True, frames=3),
        "overlay": overlay(),
        "cr": modality(grey(12, False, "MONOCHROME1", sop_class=ComputedRadiographyImageStorage), "CR"),
        "us": modality(colour(sop_class=UltrasoundImageStorage), "US"),
        "grey16big": grey16big(),
        "grey16sbig": grey16sbig(),
        "ct_x2": enlarged("CT_small.dcm"),
        "mr_x2": enlarged("MR_small.dcm"),
    }
    for name, ds in made.items():
        ds.save_as(f"{folder}/{name}.dcm", write_like_original=False)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
