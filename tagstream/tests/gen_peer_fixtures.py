#!/usr/bin/python3
"""Makes the peer-made files of the stream tests: gen_peer_fixtures.py FOLDER

  mr3.dcm                 three different frames of pydicom's MR_small (pydicom)
  mr3_jpeg_fragments.dcm  mr3.dcm as lossless JPEG in fragments of 1 KiB with an
                          empty basic offset table (DCMTK's dcmcjpeg +fs 1 -ot)
  mr3_jpeg_extended.dcm   the same fragments with an extended offset table
                          (7FE0,0001) and (7FE0,0002) beside the empty basic one
  text_utf8.dcm           ISO_IR 192 texts whose lines end in CR LF (pydicom)
  text_gb18030.dcm        the same in GB18030
  long_values.dcm         Implicit VR Little Endian with an LT and an FD list
                          longer than a 2-byte length can say (pydicom)
"""
import os
import struct
import subprocess
import sys
import warnings

import numpy
import pydicom
from pydicom.encaps import decode_data_sequence
from pydicom.uid import ExplicitVRLittleEndian, ImplicitVRLittleEndian

SAMPLES = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'test_files')


def three_frames(path):
    ds = pydicom.dcmread(os.path.join(SAMPLES, 'MR_small.dcm'))
    frame = ds.pixel_array.astype(numpy.int16)
    frames = numpy.stack([frame, frame[::-1, :], numpy.clip(frame + 1000, -32768, 32767)])
    ds.NumberOfFrames = 3
    ds.PixelData = frames.astype('<i2').tobytes()
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.save_as(path, write_like_original=False)


def item(data):
    return struct.pack('<HHI', 0xFFFE, 0xE000, len(data)) + data


def with_extended_offset_table(source, path):
    ds = pydicom.dcmread(source)
    fragments = decode_data_sequence(ds.PixelData)  # the offset table left out
    offsets, lengths, position = [], [], 0
    for fragment in fragments:
        if fragment[:2] == b'\xff\xd8':
            offsets.append(position)
            lengths.append(0)
        lengths[-1] += len(fragment)
        position += 8 + len(fragment)
    if len(offsets) != int(ds.NumberOfFrames):
        raise SystemExit('%s: %d frames found, %s declared' % (source, len(offsets), ds.NumberOfFrames))
    # pydicom ends a value of undefined length with the sequence delimiter itself.
    ds.PixelData = item(b'') + b''.join(item(f) for f in fragments)
    ds['PixelData'].is_undefined_length = True
    ds.ExtendedOffsetTable = struct.pack('<%dQ' % len(offsets), *offsets)
    ds.ExtendedOffsetTableLengths = struct.pack('<%dQ' % len(lengths), *lengths)
    ds.save_as(path, write_like_original=False)


def texts(path, charset, name, serial):
    ds = pydicom.dcmread(os.path.join(SAMPLES, 'CT_small.dcm'), stop_before_pixels=True)
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID + '.' + serial
    for keyword in [k for k in ds.dir() if k.startswith(('Pixel', 'Rows', 'Columns', 'Bits', 'HighBit'))]:
        delattr(ds, keyword)
    ds.SpecificCharacterSet = charset
    ds.PatientName = name
    ds.InstitutionAddress = 'five\r\nsix'  # ST
    ds.PatientComments = name + '\r\nsecond line\r\n'  # LT
    ds.TextValue = 'x\r\n' + name  # UT
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.save_as(path, write_like_original=False)


def long_values(path):
    ds = pydicom.dcmread(os.path.join(SAMPLES, 'CT_small.dcm'), stop_before_pixels=True)
    ds.ImageComments = 'lines of comments ' * 3888 + 'end'  # LT of 69987 characters
    ds.add_new(0x00409212, 'FD', [i / 4 for i in range(9000)])  # Real World Value LUT Data, 72000 bytes
    ds.file_meta.TransferSyntaxUID = ImplicitVRLittleEndian
    ds.is_implicit_VR, ds.is_little_endian = True, True
    ds.save_as(path, write_like_original=False)


def main():
    warnings.simplefilter('ignore')
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    mr3 = os.path.join(folder, 'mr3.dcm')
    three_frames(mr3)
    fragments = os.path.join(folder, 'mr3_jpeg_fragments.dcm')
    subprocess.run(['dcmcjpeg', '+e1', '+fs', '1', '-ot', mr3, fragments], check=True)
    with_extended_offset_table(fragments, os.path.join(folder, 'mr3_jpeg_extended.dcm'))
    texts(os.path.join(folder, 'text_utf8.dcm'), 'ISO_IR 192', 'Müller^Jürgen=王^小明', '1')
    texts(os.path.join(folder, 'text_gb18030.dcm'), 'GB18030', 'Wang^XiaoMing=王^小明', '2')
    long_values(os.path.join(folder, 'long_values.dcm'))


if __name__ == '__main__':
    main()
