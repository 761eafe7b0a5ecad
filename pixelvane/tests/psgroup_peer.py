#!/usr/bin/python3
"""Peer side of the presentation-state group test.

psgroup_peer.py make OUT
  OUT/mf.dcm: a MONOCHROME1 image of three 12-bit frames, 24 x 16, and
  OUT/sf1.dcm, OUT/sf2.dcm: two MONOCHROME2 single-frame images of another
  series; all of one study.
psgroup_peer.py edit OUT
  Edits OUT/mk_mf.dcm and OUT/mk_sf1.dcm, which dcmpsmk made for mf.dcm and
  sf1.dcm, into the cases of the group's item maps: OUT/frames.dcm (a
  window for frames 1 and 3, one for every frame), OUT/series.dcm (a window
  without image references), OUT/noseries.dcm (no Referenced Series
  Sequence), OUT/single.dcm (a window for sf1's series), and OUT/derived.dcm,
  a lossy copy of sf1 made from it.
psgroup_peer.py render IMAGE PSTATE FRAME OUT.pgm
  The frame (1-based) as the presentation state shows it, by numpy from the
  state's values: the VOI LUT item for the frame (linear window), the
  presentation LUT shape, the clockwise rotation, then the horizontal flip.
"""
import sys

import numpy
import pydicom
from peer_dataset import new_image
from pydicom.dataset import Dataset
from pydicom.uid import generate_uid

STUDY = "1.2.826.0.1.3680043.67.1"


def image(path, photometric, frames, series, sop, number):
    sop_class = "1.2.840.10008.5.1.4.1.1.7.3" if frames > 1 else "1.2.840.10008.5.1.4.1.1.7"
    ds = new_image(16, 24, 12, False, photometric, sop_class, STUDY, series, sop)
    ds.InstanceNumber = number
    if frames > 1:
        ds.NumberOfFrames = frames
    y, x = numpy.mgrid[0:16, 0:24]
    pixels = numpy.stack([(x * 150 + y * 40 + f * 300) % 4096 for f in range(frames)]).astype(numpy.uint16)
    ds.PixelData = pixels.tobytes()
    ds.save_as(path, write_like_original=False)


def make(out):
    image(out + "/mf.dcm", "MONOCHROME1", 3, STUDY + ".2", STUDY + ".2.1", 1)
    image(out + "/sf1.dcm", "MONOCHROME2", 1, STUDY + ".3", STUDY + ".3.1", 1)
    image(out + "/sf2.dcm", "MONOCHROME2", 1, STUDY + ".3", STUDY + ".3.2", 2)


def voi(center, width, sop=None, frames=None):
    item = Dataset()
    if sop:
        ref = Dataset()
        ref.ReferencedSOPClassUID = "1.2.840.10008.5.1.4.1.1.7.3"
        ref.ReferencedSOPInstanceUID = sop
        if frames:
            ref.ReferencedFrameNumber = frames
        item.ReferencedImageSequence = [ref]
    item.WindowCenter = center
    item.WindowWidth = width
    return item


def edit(out):
    mf = STUDY + ".2.1"
    for name, items, keep_series in (
            ("frames", [voi(100, 200, mf, [1, 3]), voi(300, 400, mf)], True),
            ("series", [voi(500, 600)], True),
            ("noseries", [voi(100, 200, mf, [1, 3]), voi(500, 600)], False)):
        ps = pydicom.dcmread(out + "/mk_mf.dcm")
        ps.SOPInstanceUID = ps.file_meta.MediaStorageSOPInstanceUID = generate_uid()
        ps.SoftcopyVOILUTSequence = items
        if not keep_series:
            del ps.ReferencedSeriesSequence
        ps.save_as(out + "/" + name + ".dcm")
    ps = pydicom.dcmread(out + "/mk_sf1.dcm")
    ps.SoftcopyVOILUTSequence = [voi(700, 800)]
    ps.save_as(out + "/single.dcm")
    ds = pydicom.dcmread(out + "/sf1.dcm")
    source = Dataset()
    source.ReferencedSOPClassUID = ds.SOPClassUID
    source.ReferencedSOPInstanceUID = ds.SOPInstanceUID
    ds.SourceImageSequence = [source]
    ds.LossyImageCompression = "01"
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.InstanceNumber = 3
    ds.save_as(out + "/derived.dcm")


def refers(item, sop, frame):
    refs = item.get("ReferencedImageSequence")
    if refs is None:
        return True
    for ref in refs:
        if ref.ReferencedSOPInstanceUID == sop:
            frames = ref.get("ReferencedFrameNumber")
            if frames is None:
                return True
            frames = [int(f) for f in (frames if isinstance(frames, (list, pydicom.multival.MultiValue)) else [frames])]
            if frame in frames:
                return True
    return False


def render(image_path, state_path, frame, out):
    ds = pydicom.dcmread(image_path)
    ps = pydicom.dcmread(state_path)
    pixels = ds.pixel_array
    if int(getattr(ds, "NumberOfFrames", 1)) > 1:
        pixels = pixels[frame - 1]
    x = pixels.astype(numpy.float64) * float(getattr(ps, "RescaleSlope", 1)) + float(getattr(ps, "RescaleIntercept", 0))
    voi = [item for item in ps.SoftcopyVOILUTSequence if refers(item, ds.SOPInstanceUID, frame)][0]
    c, w = float(voi.WindowCenter), float(voi.WindowWidth)
    y = numpy.clip((x - (c - 0.5)) / (w - 1) + 0.5, 0, 1)
    if ps.PresentationLUTShape == "INVERSE":
        y = 1 - y
    out_pixels = numpy.round(y * 255).astype(numpy.uint8)
    turns = int(getattr(ps, "ImageRotation", 0)) // 90
    out_pixels = numpy.rot90(out_pixels, -turns)
    if getattr(ps, "ImageHorizontalFlip", "N") == "Y":
        out_pixels = out_pixels[:, ::-1]
    with open(out, "wb") as f:
        f.write(b"P5\n%d %d 255\n" % (out_pixels.shape[1], out_pixels.shape[0]))
        f.write(out_pixels.tobytes())


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "edit":
        edit(sys.argv[2])
    elif len(sys.argv) == 6 and sys.argv[1] == "render":
        render(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    else:
        sys.exit(__doc__)
