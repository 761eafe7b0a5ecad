#!/usr/bin/env python3
"""Writes the fixtures of the PACS archive file tests into a folder.

Archive files are laid out here element by element with pydicom, following
the archive format: a Part 10 header naming Explicit VR Big Endian, the data
set in big-endian order, the compression id (7FD1,1010) SL, the frame offset
table (7FD1,1020) UL, and Pixel Data with VR OB and an explicit length whose
encapsulated items have little-endian heads. JPEG frames come from dcmcjpeg.
Besides the archive files: little-endian source images for the writer with
their pixels as pydicom reads them (*.raw), dcmcjpeg's frames (*.jpgframe),
and mammography and other images edited with dcmodify for the attribute
completion. The file "done.txt" is written last.
"""
import copy
import os
import shutil
import struct
import subprocess
import sys

import numpy as np
import pydicom
import explicitsave
from pydicom.dataset import Dataset
from pydicom.encaps import encapsulate, generate_pixel_data_frame
from pydicom.sequence import Sequence

BIG = "1.2.840.10008.1.2.2"
LITTLE = "1.2.840.10008.1.2.1"
PRESSIVO = "2.16.840.1.999903.1.2.2"
MPEG2 = "1.2.840.10008.1.2.4.100"
SC = "1.2.840.10008.5.1.4.1.1.7"
MG = "1.2.840.10008.5.1.4.1.1.1.2"
US = "1.2.840.10008.5.1.4.1.1.6.1"

out = sys.argv[1]
serial = [0]


def uid():
    serial[0] += 1
    return "1.2.826.0.1.3680043.10.1101.%d" % serial[0]


def image(rows, cols, bits=8, frames=1, signed=False, spp=1, planar=0, modality="OT"):
    ds = Dataset()
    ds.SOPClassUID = SC
    ds.SOPInstanceUID = uid()
    ds.Modality = modality
    ds.PatientName = "Archive^Case"
    ds.PatientID = "AR101"
    ds.StudyInstanceUID = uid()
    ds.SeriesInstanceUID = uid()
    ds.SamplesPerPixel = spp
    ds.PhotometricInterpretation = "RGB" if spp == 3 else "MONOCHROME2"
    if spp == 3:
        ds.PlanarConfiguration = planar
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.Rows = rows
    ds.Columns = cols
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 1 if signed else 0
    return ds


def pixels(ds, seed):
    """Smooth pixels with some noise, shaped as pydicom gives them."""
    rng = np.random.default_rng(seed)
    frames = int(getattr(ds, "NumberOfFrames", 1))
    shape = [frames, ds.Rows, ds.Columns] + ([3] if ds.SamplesPerPixel == 3 else [])
    y, x = np.mgrid[0:ds.Rows, 0:ds.Columns]
    base = (x * 3 + y * 2)
    if ds.SamplesPerPixel == 3:
        base = np.stack([base, base * 2, 255 - base], axis=-1)
    bits = ds.BitsAllocated
    signed = ds.PixelRepresentation == 1
    dtype = {(8, False): np.uint8, (8, True): np.int8, (16, False): np.uint16, (16, True): np.int16}[(bits, signed)]
    top = 120 if bits == 8 else 3000
    arr = np.empty(shape, dtype=dtype)
    for f in range(frames):
        noise = rng.integers(0, 5, size=shape[1:])
        value = (base + noise + f * 7) % top
        if signed:
            value = value - top // 2
        arr[f] = value.astype(dtype)
    return arr


def native_bytes(ds, arr, order):
    """The frames as stored natively: planar when asked, in the byte order."""
    data = arr
    if ds.SamplesPerPixel == 3 and ds.PlanarConfiguration == 1:
        data = np.moveaxis(arr, -1, 1)
    if arr.dtype.itemsize == 2:
        data = data.astype(arr.dtype.newbyteorder(order))
    return [np.ascontiguousarray(data[f]).tobytes() for f in range(arr.shape[0])]


def save(ds, path, ts, little=True):
    explicitsave.save(ds, path, ts, little, "1.2.826.0.1.3680043.10.1101")
    # pydicom names the syntax of the byte order it wrote: the header gets
    # the one asked for, which may contradict the data set.
    if ts not in (BIG, LITTLE) or (ts == LITTLE) != little:
        set_header_syntax(path, ts)


def set_header_syntax(path, ts):
    """Rewrites (0002,0010) of a Part 10 file, with the lengths it changes."""
    data = bytearray(open(path, "rb").read())
    at = 132
    while True:
        group, element, vr = struct.unpack_from("<HH2s", data, at)
        if vr in (b"OB", b"OW", b"UN", b"SQ", b"UT", b"UC", b"UR"):
            at += 12 + struct.unpack_from("<I", data, at + 8)[0]
            continue
        length = struct.unpack_from("<H", data, at + 6)[0]
        if (group, element) == (2, 0x10):
            value = ts.encode() + (b"\0" if len(ts) % 2 else b"")
            data[at + 8:at + 8 + length] = value
            struct.pack_into("<H", data, at + 6, len(value))
            # (0002,0000) UL opens the meta information.
            struct.pack_into("<I", data, 140, struct.unpack_from("<I", data, 140)[0] + len(value) - length)
            break
        at += 8 + length
    open(path, "wb").write(bytes(data))


def item(tag_element, data):
    return struct.pack("<HHI", 0xFFFE, tag_element, len(data)) + data


def archive(name, ds, value, cid=None, offsets=None, ts=BIG, thumbnail=False):
    """An archive file: ds's attributes, the private elements, Pixel Data."""
    ds = copy.deepcopy(ds)
    if thumbnail:
        icon = Dataset()
        icon.Rows = 2
        icon.Columns = 2
        icon.add_new(0x7FD11010, "SL", 26)
        ds.add_new(0x00091010, "SQ", Sequence([icon]))
    if cid is not None:
        ds.add_new(0x7FD11010, "SL", cid)
    if offsets is not None:
        ds.add_new(0x7FD11020, "UL", list(offsets))
    ds.add_new(0x7FE00010, "OB", value)
    save(ds, os.path.join(out, name), ts, little=False)


def padded(frames):
    """Native frames back to back, each padded to even; their offsets."""
    value, offsets = b"", []
    for frame in frames:
        offsets.append(len(value))
        value += frame + (b"\0" if len(frame) % 2 else b"")
    return value, offsets


def encapsulated(frames):
    """The archive's encapsulated value and the offsets behind the item heads."""
    value, offsets = item(0xE000, b""), []
    for frame in frames:
        offsets.append(len(value) + 8)
        value += item(0xE000, frame)
    return value + item(0xE00D, b""), offsets


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def dcmodify(source, name, *args):
    target = os.path.join(out, name)
    shutil.copyfile(os.path.join(out, source), target)
    subprocess.run(["dcmodify", "-nb", "-q"] + list(args) + [target], check=True)


os.makedirs(out, exist_ok=True)

# ---- reader fixtures ------------------------------------------------------
# 8-bit single frame of odd length (15 x 15), no compression id.
ds8 = image(15, 15)
arr8 = pixels(ds8, 1)
value, _ = padded(native_bytes(ds8, arr8, ">"))
archive("r_id0_8bit_noid.dcm", ds8, value)
write("r_id0_8bit_noid.raw", arr8.tobytes())
archive("r_id0_8bit_pressivo_header.dcm", ds8, value, cid=0, ts=PRESSIVO)
archive("r_id0_8bit_little_header.dcm", ds8, value, cid=0, ts=LITTLE)
archive("r_repair.dcm", ds8, value, cid=0, thumbnail=True)

# 16-bit, three frames.
ds16 = image(8, 10, bits=16, frames=3)
arr16 = pixels(ds16, 2)
frames16 = native_bytes(ds16, arr16, ">")
value, offsets = padded(frames16)
archive("r_id0_16bit_3f.dcm", ds16, value, cid=0, offsets=offsets)
write("r_id0_16bit_3f.raw", arr16.tobytes())
archive("r_offsets_00.dcm", image(8, 10, bits=16, frames=2), value[:320], cid=0, offsets=[0, 0])
archive("r_offsets_size_mismatch.dcm", ds16, value, cid=0, offsets=offsets[:2])
# The file ends 100 bytes into a value that claims all three frames.
archive("r_truncated.dcm", ds16, value, cid=0, offsets=offsets)
path = os.path.join(out, "r_truncated.dcm")
size = os.path.getsize(path)
with open(path, "r+b") as f:
    f.truncate(size - len(value) + 100)

# JPEG baseline, three frames, through dcmcjpeg.
dsj = image(32, 48, frames=3)
arrj = pixels(dsj, 3)
srcj = copy.deepcopy(dsj)
srcj.PixelData = arrj.tobytes()
save(srcj, os.path.join(out, "w_jpeg_source_le.dcm"), LITTLE)
subprocess.run(["dcmcjpeg", "+eb", os.path.join(out, "w_jpeg_source_le.dcm"),
                os.path.join(out, "s_jpeg_3f_undefined.dcm")], check=True)
jds = pydicom.dcmread(os.path.join(out, "s_jpeg_3f_undefined.dcm"))
jframes = list(generate_pixel_data_frame(jds.PixelData, 3))
for i, frame in enumerate(jframes):
    write("jpeg_%d.jpgframe" % i, frame)
value, offsets = encapsulated(jframes)
dsj_jpeg = copy.deepcopy(dsj)
archive("r_id17_3f.dcm", dsj_jpeg, value, cid=17, offsets=offsets)
one_value, one_offsets = encapsulated(jframes[:1])
dsj1 = image(32, 48)
archive("r_id17_1f_table16.dcm", dsj1, one_value, cid=17, offsets=one_offsets)
archive("r_id17_1f_notable.dcm", dsj1, one_value, cid=17)
# Offsets 4 bytes apart in the encapsulated layout: no room for a frame.
archive("r_id17_close_offsets.dcm", dsj, value, cid=17, offsets=[16, 20, offsets[2]])
archive("r_unknown_id.dcm", ds8, padded(native_bytes(ds8, arr8, ">"))[0], cid=99)

# MPEG-2: one frame at offset 16, whatever Number of Frames says.
mpeg = b"\x00\x00\x01\xb3" + bytes(range(200)) + b"\x00\x00\x01\xb7"
dsm = image(16, 16, frames=5)
value, _ = encapsulated([mpeg])
archive("r_id51.dcm", dsm, value, cid=51)
write("mpeg.frame", mpeg)

# A Pressivo-id stream for the receivers: offsets {0, 100, 250}, length 400.
dsp = image(10, 20, frames=3)
archive("s_id20_offsets.dcm", dsp, bytes(range(200)) * 2, cid=20, offsets=[0, 100, 250])
archive("s_id51.dcm", dsm, value, cid=51)
# Streams whose numbers do not fit their pixel data.
archive("s_id20_bad_offsets.dcm", dsp, bytes(range(200)) * 2, cid=20, offsets=[0, 300, 250])
archive("s_id20_truncated.dcm", dsp, bytes(range(200)) * 2, cid=20, offsets=[0, 100, 250])
path = os.path.join(out, "s_id20_truncated.dcm")
with open(path, "r+b") as f:
    f.truncate(os.path.getsize(path) - 300)
# A set without pixel data.
nopix = image(4, 4)
save(nopix, os.path.join(out, "s_nopixel.dcm"), BIG, little=False)

# dcmcjpeg's file with no frames, and with a first item that claims 2 GB.
dcmodify("s_jpeg_3f_undefined.dcm", "s_jpeg_zero_frames.dcm", "-m", "(0028,0008)=0")
data = bytearray(open(os.path.join(out, "s_jpeg_3f_undefined.dcm"), "rb").read())
table = data.index(b"\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff") + 12
first = table + 8 + struct.unpack_from("<I", data, table + 4)[0]
struct.pack_into("<I", data, first + 4, 0x7FFFFFF0)
write("s_jpeg_huge_item.dcm", bytes(data))

# ---- writer sources (little endian) and their pixels ------------------------
def source(name, ds, seed):
    arr = pixels(ds, seed)
    ds = copy.deepcopy(ds)
    ds.PixelData = b"".join(native_bytes(ds, arr, "<"))
    save(ds, os.path.join(out, name + ".dcm"), LITTLE)
    write(name + ".raw", arr.tobytes())


source("w_8bit_1f", image(17, 13), 10)
source("w_8bit_3f", image(12, 16, frames=3), 11)
source("w_16bit_1f", image(24, 20, bits=16), 12)
source("w_16bit_3f", image(8, 10, bits=16, frames=3), 13)
source("w_u16", image(40, 36, bits=16), 14)
source("w_u8", image(33, 30), 15)
source("w_s16", image(40, 36, bits=16, signed=True), 16)
source("w_s8", image(30, 30, signed=True), 17)
source("w_rgb_planar", image(20, 24, spp=3, planar=1), 18)
source("w_u16_2f", image(16, 16, bits=16, frames=2), 19)
source("w_square_128", image(128, 128, bits=16), 20)
write("w_jpeg_source_le.raw", arrj.tobytes())
subprocess.run(["dcmcjpeg", "+eb", os.path.join(out, "w_8bit_1f.dcm"), os.path.join(out, "w_jpeg_1f.dcm")],
               check=True)
mp = image(16, 16)
mp.PixelData = encapsulate([mpeg])
save(mp, os.path.join(out, "w_mpeg2.dcm"), MPEG2)

# ---- attribute completion: images edited with dcmodify ---------------------
mg = image(4, 4, modality="MG")
mg.SOPClassUID = MG
mg.ImageLaterality = "L"
view = Dataset()
view.CodeValue = "R-10242"
view.CodingSchemeDesignator = "SNM3"
view.CodeMeaning = "cranio-caudal"
mg.ViewCodeSequence = Sequence([view])
mg.PixelData = bytes(16)
save(mg, os.path.join(out, "c_mg.dcm"), LITTLE)
V, M = "(0054,0220)[0].(0008,0100)", "(0054,0220)[0].(0054,0222)[0].(0008,0100)"
dcmodify("c_mg.dcm", "c_mg_at.dcm", "-m", V + "=R-10226", "-i", M + "=R-102D1")
dcmodify("c_mg.dcm", "c_mg_mlo.dcm", "-m", V + "=R-10226")
dcmodify("c_mg.dcm", "c_mg_cv.dcm", "-m", "(0020,0062)=B", "-i", M + "=R-102D2")
dcmodify("c_mg.dcm", "c_mg_bcc.dcm", "-m", "(0020,0062)=B")
dcmodify("c_mg.dcm", "c_mg_neutral.dcm", "-m", "(0020,0062)=U", "-m", V + "=R-10224")
dcmodify("c_mg.dcm", "c_mg_srt.dcm", "-m", "(0054,0220)[0].(0008,0102)=SRT")
dcmodify("c_mg.dcm", "c_mg_series_lat.dcm", "-e", "(0020,0062)", "-i", "(0020,0060)=R")
dcmodify("c_mg.dcm", "c_mg_no_lat.dcm", "-e", "(0020,0062)")
dcmodify("c_mg.dcm", "c_mg_no_view.dcm", "-e", "(0054,0220)")
dcmodify("c_mg.dcm", "c_mg_no_scheme.dcm", "-e", "(0054,0220)[0].(0008,0102)")
dcmodify("c_mg.dcm", "c_mg_spot.dcm", "-m", V + "=R-102D0", "-i", M + "=R-102D7")
us = image(4, 4, modality="US")
us.SOPClassUID = US
us.PixelData = bytes(16)
save(us, os.path.join(out, "c_us.dcm"), LITTLE)
dcmodify("c_us.dcm", "c_us_2f.dcm", "-i", "(0028,0008)=2", "-m", "(7fe0,0010)=" + "\\".join(["0"] * 32))
dcmodify("c_us.dcm", "c_us_bits12.dcm", "-m", "(0028,0101)=12", "-e", "(0028,0102)", "-m", "(0008,0060)=OT")
dcmodify("c_us.dcm", "c_us_nobits.dcm", "-e", "(0028,0101)", "-e", "(0028,0102)", "-m", "(0008,0060)=OT")
rgb = image(2, 2, spp=3, modality="OT")
rgb.PixelRepresentation = 1
rgb.PixelData = bytes(12)
save(rgb, os.path.join(out, "c_rgb.dcm"), LITTLE)

write("done.txt", b"done\n")
