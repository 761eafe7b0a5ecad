"""The orientation texts a display can reach by quarter turns and a mirror.

For each file: one line with the file name and every "X\\Y" for which some
turn and mirror of the image puts the patient direction X at its right edge
and Y at its bottom edge, from the direction cosines of Image Orientation
(Patient) as pydicom reads them. A direction is named by its largest
component: +x L, -x R, +y P, -y A, +z H, -z F.
"""
import sys

import numpy
import pydicom


def letter(v):
    axis = int(numpy.argmax(numpy.abs(v)))
    return ("LR", "PA", "HF")[axis][0 if v[axis] > 0 else 1]


for path in sys.argv[1:]:
    cosines = numpy.array([float(x) for x in pydicom.dcmread(path, stop_before_pixels=True).ImageOrientationPatient])
    row, column = cosines[:3], cosines[3:]
    texts = set()
    # The eight turns and mirrors: the right edge along one axis of the
    # image either way, the bottom edge along the other either way.
    for right, bottom in ((row, column), (column, row)):
        for a in (1, -1):
            for b in (1, -1):
                texts.add(letter(a * right) + "\\" + letter(b * bottom))
    print(path, " ".join(sorted(texts)))
