"""A cine series for the AVI export tests, made from pydicom's CT_small.

OUT COUNT ROWS COLUMNS: one series of COUNT slices of ROWS x COLUMNS pixels
(CT_small's pixels resampled by numpy), each slice brighter than the one
before, Instance Numbers and Slice Locations in order, new UIDs.
"""
import copy
import os
import sys

import numpy
import pydicom
from pydicom.data import get_testdata_file
from pydicom.uid import generate_uid


def main(out, count, rows, columns):
    os.makedirs(out, exist_ok=True)
    source = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
    pixels = source.pixel_array
    y = (numpy.arange(rows) * pixels.shape[0]) // rows
    x = (numpy.arange(columns) * pixels.shape[1]) // columns
    resampled = pixels[y][:, x]
    study, series = generate_uid(), generate_uid()
    z0 = float(source.ImagePositionPatient[2])
    for i in range(count):
        ds = copy.deepcopy(source)
        ds.Rows, ds.Columns = rows, columns
        ds.PixelData = (resampled + 40 * i).astype(pixels.dtype).tobytes()
        ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series
        ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
        ds.SeriesNumber = 1
        ds.InstanceNumber = i + 1
        position = [float(v) for v in ds.ImagePositionPatient]
        position[2] = z0 + 1.25 * i
        ds.ImagePositionPatient = ["%.2f" % v for v in position]
        ds.SliceLocation = "%.2f" % (1.25 * i)
        ds.save_as(os.path.join(out, "cine%03d.dcm" % i), write_like_original=False)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
