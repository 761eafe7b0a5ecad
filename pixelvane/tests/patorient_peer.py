#!/usr/bin/python3
"""Expected orientation letters of images, from their geometry as pydicom
reads it and numpy computes it.

patorient_peer.py DIR
  writes DIR/<name>.dcm for each fixture and DIR/cases.txt, one line each:
  name row-label column-label known(0/1) rx ry rz cx cy cz
  (labels "-" when empty; the vectors are the unit direction cosines, or
  zeros for a direction whose given letters disagree).

The letters of a direction: its largest components in turn (at most two,
each above zero), L/R for x, P/A for y, H/F for z by sign; one letter when
the direction lies on that axis. A direction off the axes next to one on an
axis leaves that axis out.
"""
import os
import sys

import numpy
import pydicom
from peer_dataset import new_image

LETTERS = (("L", "R"), ("P", "A"), ("H", "F"))


def on_axis(v):
    return int(numpy.count_nonzero(v)) == 1 and numpy.max(numpy.abs(v)) == 1.0


def letters(v, other=None):
    excluded = int(numpy.argmax(numpy.abs(other))) if other is not None and on_axis(other) else -1
    order = [k for k in numpy.argsort(-numpy.abs(v), kind="stable") if k != excluded]
    label = ""
    for k in order[:2]:
        if abs(v[k]) <= 0:
            break
        label += LETTERS[k][0 if v[k] > 0 else 1]
        if abs(abs(v[k]) - 1.0) <= 1e-6:
            break
    return label


def labels(row, col):
    r_on, c_on = on_axis(row), on_axis(col)
    if r_on and c_on:
        return letters(row), letters(col)
    if r_on:
        return letters(row), letters(col, row)
    if c_on:
        return letters(row, col), letters(col)
    return letters(row), letters(col)


FIXTURES = [
    # name, Image Orientation (Patient), Patient Orientation
    ("axial", [1, 0, 0, 0, 1, 0], None),
    ("coronal", [1, 0, 0, 0, 0, -1], None),
    ("sagittal", [0, 1, 0, 0, 0, -1], None),
    ("oblique_row", [0.96, 0.28, 0, 0, 0, -1], None),
    ("oblique_col", [0, 0, 1, 0.28, -0.96, 0], None),
    ("both_oblique", [0.8, 0.6, 0, 0.36, -0.48, -0.8], None),
    ("three_axes", [0.70710678, 0.5, 0.5, -0.70710678, 0.5, 0.5], None),
    ("unnormalised", [2, 0, 0, 0, 0, -3], None),
    ("noise", [0.9999999, 0.0004, 0, 0, 0, -1], None),
    ("agrees", [0, -1, 0, 0, 0, -1], ["A", "F"]),
    ("row_disagrees", [0, 1, 0, 0, 0, -1], ["A", "F"]),
    ("short_given", [0.96, 0.28, 0, 0, 0, -1], ["L", "F"]),
]


def main(out):
    with open(os.path.join(out, "cases.txt"), "w") as cases:
        for name, iop, given in FIXTURES:
            ds = new_image(2, 2, 8, False, "MONOCHROME2")
            ds.ImageOrientationPatient = [str(x) for x in iop]
            if given:
                ds.PatientOrientation = given
            ds.PixelData = bytes(4)
            path = os.path.join(out, name + ".dcm")
            ds.save_as(path, write_like_original=False)
            read = pydicom.dcmread(path)
            cosines = numpy.array([float(x) for x in read.ImageOrientationPatient])
            row, col = cosines[:3], cosines[3:]
            row, col = row / numpy.linalg.norm(row), col / numpy.linalg.norm(col)
            row_label, col_label = labels(row, col)
            if "PatientOrientation" in read:
                given_row, given_col = (str(x) for x in read.PatientOrientation)
                n = min(len(given_row), len(row_label))
                row_label, row = (given_row, row) if given_row[:n] == row_label[:n] else ("?", numpy.zeros(3))
                n = min(len(given_col), len(col_label))
                col_label, col = (given_col, col) if given_col[:n] == col_label[:n] else ("?", numpy.zeros(3))
            known = int(numpy.any(row) and numpy.any(col))
            values = " ".join(repr(float(x)) for x in list(row) + list(col))
            cases.write(f"{name} {row_label or '-'} {col_label or '-'} {known} {values}\n")


if __name__ == "__main__":
    main(sys.argv[1])
