#!/usr/bin/python3
"""Cross-reference geometry of an image stack by pydicom and numpy, for the
image-stack tests:

stack_peer.py TARGET SLICE...   the slices in the order given; prints
    slices FIRST LAST            positions of the lowest and highest
                                 Slice Location (first of equal ones)
    line UID X1 Y1 X2 Y2         for every slice that TARGET's plane cuts,
                                 the cut in TARGET's pixel coordinates

Each slice edge is a segment in patient space; the target's plane meets it
where n . (p - q) = 0. A crossing counts on [start, end) of an edge; a slice
is cut when exactly two of its edges (top, bottom, left, right) are crossed.
"""
import sys

import numpy
import pydicom


def frame(path):
    ds = pydicom.dcmread(path, stop_before_pixels=True)
    o = numpy.array([float(v) for v in ds.ImageOrientationPatient])
    row, col = o[:3] / numpy.linalg.norm(o[:3]), o[3:] / numpy.linalg.norm(o[3:])
    spacing = [float(v) for v in ds.PixelSpacing]
    return {
        'uid': str(ds.SOPInstanceUID),
        'origin': numpy.array([float(v) for v in ds.ImagePositionPatient]),
        # patient-space step of one column and of one row
        'du': row * spacing[1],
        'dv': col * spacing[0],
        'rows': int(ds.Rows),
        'cols': int(ds.Columns),
        'normal': numpy.cross(row, col),
        'location': float(ds.SliceLocation) if 'SliceLocation' in ds else None,
    }


def to_pixels(t, p):
    m = numpy.column_stack([t['du'], t['dv']])
    uv, *_ = numpy.linalg.lstsq(m, p - t['origin'], rcond=None)
    return uv


def cut(s, t):
    corners = {
        'top': (s['origin'], s['du'], s['cols']),
        'bottom': (s['origin'] + s['rows'] * s['dv'], s['du'], s['cols']),
        'left': (s['origin'], s['dv'], s['rows']),
        'right': (s['origin'] + s['cols'] * s['du'], s['dv'], s['rows']),
    }
    points = []
    for name in ('top', 'bottom', 'left', 'right'):
        start, step, count = corners[name]
        along = numpy.dot(t['normal'], step)
        if abs(along) < 1e-5:
            continue
        k = numpy.dot(t['normal'], t['origin'] - start) / along
        if 0 <= k < count:
            points.append(start + k * step)
    if len(points) != 2:
        return None
    return [c for p in points for c in to_pixels(t, p)]


def main(target, slices):
    t = frame(target)
    frames = [frame(p) for p in slices]
    locations = [f['location'] for f in frames]
    if None in locations:
        print('slices -1 -1')
    else:
        print('slices %d %d' % (int(numpy.argmin(locations)), int(numpy.argmax(locations))))
    for f in frames:
        line = cut(f, t)
        if line is not None:
            print('line %s %s' % (f['uid'], ' '.join('%.9f' % v for v in line)))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2:])
