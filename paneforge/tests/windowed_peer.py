"""The grey levels a display shows of an image turned to an orientation text.

windowed_peer.py FILE ORIENTATION CENTER WIDTH OUT.pgm

pydicom's pixels of FILE, rescaled and windowed linearly by pydicom with
CENTER and WIDTH, spread over 0 to 255, then turned and mirrored so that
the patient direction named by the first letter of ORIENTATION ("X\\Y") lies
at the right edge and the second at the bottom edge, written as an 8-bit
PGM. The turn is found from the direction cosines of Image Orientation
(Patient): a direction is named by its largest component (+x L, -x R, +y P,
-y A, +z H, -z F).
"""
import sys

import numpy
import pydicom
from pydicom.pixel_data_handlers.util import apply_modality_lut, apply_windowing


def letter(v):
    axis = int(numpy.argmax(numpy.abs(v)))
    return ("LR", "PA", "HF")[axis][0 if v[axis] > 0 else 1]


def windowed_grey(ds, center, width):
    """The data set's pixels rescaled, windowed linearly by pydicom and spread over 0 to 255."""
    ds.WindowCenter, ds.WindowWidth = float(center), float(width)
    ds.VOILUTFunction = "LINEAR"
    windowed = apply_windowing(apply_modality_lut(ds.pixel_array, ds), ds)
    # pydicom's output spans the rescaled range of the stored values.
    low = -(1 << (ds.BitsStored - 1)) if ds.PixelRepresentation else 0
    high = low + (1 << ds.BitsStored) - 1
    slope, intercept = float(ds.get("RescaleSlope", 1)), float(ds.get("RescaleIntercept", 0))
    low, high = low * slope + intercept, high * slope + intercept
    return numpy.clip(numpy.rint((windowed - low) / (high - low) * 255), 0, 255).astype(numpy.uint8)


def write_pgm(picture, out):
    with open(out, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (picture.shape[1], picture.shape[0]))
        f.write(numpy.ascontiguousarray(picture).tobytes())


def main(path, orientation, center, width, out):
    ds = pydicom.dcmread(path)
    grey = windowed_grey(ds, center, width)

    cosines = numpy.array([float(x) for x in ds.ImageOrientationPatient])
    row, column = cosines[:3], cosines[3:]
    # Each picture pixel remembers the image column and row it came from.
    rows, columns = numpy.mgrid[0:grey.shape[0], 0:grey.shape[1]]
    want = orientation.split("\\")
    for mirror in (False, True):
        for turns in range(4):
            def shown(a):
                a = numpy.rot90(a, turns)
                return numpy.fliplr(a) if mirror else a

            c, r = shown(columns), shown(rows)
            # The patient directions of one step right and one step down.
            right = (c[0, 1] - c[0, 0]) * row + (r[0, 1] - r[0, 0]) * column
            down = (c[1, 0] - c[0, 0]) * row + (r[1, 0] - r[0, 0]) * column
            if letter(right) == want[0] and letter(down) == want[1]:
                write_pgm(shown(grey), out)
                return
    sys.exit("no turn shows " + orientation)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
