"""Series and expectations for the linked-cine tests.

make OUT: OUT/shifted, a copy of pydicom's CT5N (dicomdirtests) as a new
series of the same study moved 10 mm along the patient's z axis (Slice
Location and Image Position); OUT/numbers, two series of one study of 8 x 8
pixel CT images with Instance Numbers 0..99 and 20..59; OUT/ten5 and
OUT/ten4, ten slices each whose first Slice Location is shared by five
(four) of them. Made once: a finished folder holds "done".

follow JSON: {"viewports": [{"files": [...], "shown": i}, ...]}, the first
viewport the master, each viewport's files in ascending Slice Location.
Each viewport's offset is the location of its shown slice (a viewport
showing the files of an earlier one shares that one's offset). Prints
"range FIRST LAST", the master's frames closest to the ends of the range
all stacks cover; then per master frame of that range one line: the frame,
then each follower's frame, numpy's argmin of |location - (master
location - master offset + follower offset)|.
"""
import copy
import fcntl
import json
import os
import sys

import numpy
import pydicom
from pydicom.data import get_testdata_file
from pydicom.uid import generate_uid


def ct5n_files():
    folder = os.path.join(os.path.dirname(get_testdata_file("CT_small.dcm")), "dicomdirtests", "98892001", "CT5N")
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder))]


def tiny(source):
    ds = copy.deepcopy(source)
    ds.Rows, ds.Columns = 8, 8
    ds.PixelData = numpy.arange(64, dtype=numpy.uint16).tobytes()
    return ds


def new_instance(ds):
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()


def make(out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(out, "done")):
            return
        shifted = os.path.join(out, "shifted")
        os.makedirs(shifted, exist_ok=True)
        series = generate_uid()
        for n, path in enumerate(ct5n_files()):
            ds = pydicom.dcmread(path)
            ds.SeriesInstanceUID = series
            ds.SeriesNumber = int(ds.get("SeriesNumber", 1)) + 100
            new_instance(ds)
            ds.SliceLocation = "%.6f" % (float(ds.SliceLocation) + 10)
            position = [float(v) for v in ds.ImagePositionPatient]
            position[2] += 10
            ds.ImagePositionPatient = ["%.6f" % v for v in position]
            ds.save_as(os.path.join(shifted, "s%d.dcm" % n), write_like_original=False)

        source = tiny(pydicom.dcmread(get_testdata_file("CT_small.dcm")))
        numbers = os.path.join(out, "numbers")
        os.makedirs(numbers, exist_ok=True)
        study = generate_uid()
        for s, (first, count) in enumerate(((0, 100), (20, 40))):
            uid = generate_uid()
            for number in range(first, first + count):
                ds = copy.deepcopy(source)
                ds.StudyInstanceUID, ds.SeriesInstanceUID, ds.SeriesNumber = study, uid, s + 1
                new_instance(ds)
                ds.InstanceNumber = number
                ds.save_as(os.path.join(numbers, "n%d_%03d.dcm" % (s, number)), write_like_original=False)

        for equal in (5, 4):
            folder = os.path.join(out, "ten%d" % equal)
            os.makedirs(folder, exist_ok=True)
            uid = generate_uid()
            for i in range(10):
                ds = copy.deepcopy(source)
                ds.SeriesInstanceUID = uid
                new_instance(ds)
                ds.InstanceNumber = i + 1
                ds.SliceLocation = "%.2f" % (0.0 if i < equal else 2.5 * i)
                ds.save_as(os.path.join(folder, "t%d.dcm" % i), write_like_original=False)
        open(os.path.join(out, "done"), "w").close()


def follow(request):
    viewports = json.loads(request)["viewports"]
    locations, offsets = [], []
    for i, viewport in enumerate(viewports):
        loc = numpy.array([float(pydicom.dcmread(f, stop_before_pixels=True).SliceLocation) for f in viewport["files"]])
        assert numpy.all(numpy.diff(loc) >= 0), "files not in ascending Slice Location"
        locations.append(loc)
        earlier = [j for j in range(i) if viewports[j]["files"] == viewport["files"]]
        offsets.append(offsets[earlier[0]] if earlier else loc[viewport["shown"]])
    low = max(loc[0] - off for loc, off in zip(locations, offsets))
    high = min(loc[-1] - off for loc, off in zip(locations, offsets))
    master, master_offset = locations[0], offsets[0]
    first = int(numpy.argmin(numpy.abs(master - (master_offset + low))))
    last = int(numpy.argmin(numpy.abs(master - (master_offset + high))))
    print("range %d %d" % (first, last))
    for frame in range(first, last + 1):
        position = master[frame] - master_offset
        frames = [int(numpy.argmin(numpy.abs(loc - (position + off)))) for loc, off in zip(locations[1:], offsets[1:])]
        print(" ".join(str(v) for v in [frame] + frames))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "follow":
        follow(sys.argv[2])
    else:
        sys.exit("unknown command " + sys.argv[1])
