"""Which way up an AVI's first frame shows a DICOM image, by ffmpeg and pydicom.

AVI DCM WIDTH HEIGHT: ffmpeg decodes the AVI's first frame (WIDTH x HEIGHT)
to grey; a frame larger than the image holds it 1:1 in its middle, which is
taken, a smaller one is scaled to the image's size. That is compared with
pydicom's pixels of DCM, and with them upside down and
mirrored (numpy's correlation). Prints "upright", "upside down" or
"mirrored", whichever matches best.
"""
import subprocess
import sys

import numpy
import pydicom


def main(avi, dcm, width, height):
    pixels = pydicom.dcmread(dcm).pixel_array.astype(float)
    rows, cols = pixels.shape
    larger = width >= cols and height >= rows
    w, h = (width, height) if larger else (cols, rows)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", avi, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "gray", "-s", "%dx%d" % (w, h), "-"], check=True, capture_output=True).stdout
    frame = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(h, w).astype(float)
    if larger:
        top, left = (h - rows) // 2, (w - cols) // 2
        frame = frame[top:top + rows, left:left + cols]
    views = {"upright": pixels, "upside down": pixels[::-1, :], "mirrored": pixels[:, ::-1]}
    score = {name: numpy.corrcoef(frame.ravel(), view.ravel())[0, 1] for name, view in views.items()}
    print(max(score, key=score.get))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
