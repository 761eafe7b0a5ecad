#!/usr/bin/python3
"""Ramp images for the display LUT's peer tests, made by pydicom: one frame
that holds every value the stored bits can hold, in order, 256 columns wide.

ramp_peer.py OUT BITS SIGNED PHOTOMETRIC SLOPE INTERCEPT [OUT BITS ...]
  SIGNED 0 or 1; SLOPE and INTERCEPT 'none' for no rescale attributes; one
  image per group of six arguments (pydicom is loaded once).
"""
import sys

import numpy
from peer_dataset import new_image


def main(out, bits, signed, photometric, slope, intercept):
    bits, signed = int(bits), signed == "1"
    count = 1 << bits
    low = -(count >> 1) if signed else 0
    allocated = 8 if bits <= 8 else 16
    kind = {(8, False): numpy.uint8, (8, True): numpy.int8, (16, False): numpy.uint16, (16, True): numpy.int16}
    values = numpy.arange(low, low + count, dtype=numpy.int64).astype(kind[(allocated, signed)])

    ds = new_image(max(1, count // 256), 256, bits, signed, photometric)
    if slope != "none":
        ds.RescaleSlope = slope
        ds.RescaleIntercept = intercept
        ds.RescaleType = "US"
    if count < 256:
        values = numpy.resize(values, 256)
    ds.PixelData = values.tobytes()
    ds.save_as(out, write_like_original=False)


if __name__ == "__main__":
    args = sys.argv[1:]
    if not args or len(args) % 6:
        sys.exit(__doc__)
    for i in range(0, len(args), 6):
        main(*args[i:i + 6])
