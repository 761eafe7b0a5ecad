"""Images whose Pixel Data hold fewer bytes than their rows, columns and
frames need, written by pydicom, beside one sound image: the display must
refuse the short ones and draw the sound one.
    shortpixels_peer.py FOLDER"""
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SECONDARY_CAPTURE = "1.2.840.10008.5.1.4.1.1.7"


def image(name, rows, columns, bits, samples, pixel_bytes, frames=1):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SECONDARY_CAPTURE
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = SECONDARY_CAPTURE
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = "2.25.77"
    ds.SeriesInstanceUID = "2.25.77.1"
    ds.Modality = "OT"
    ds.PatientName = "Short^Pixels"
    ds.Rows = rows
    ds.Columns = columns
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = "RGB" if samples == 3 else "MONOCHROME2"
    if samples == 3:
        ds.PlanarConfiguration = 0
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.PixelData = bytes((i * 7) % 251 for i in range(pixel_bytes))
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(f"{sys.argv[1]}/{name}.dcm", write_like_original=False)


image("huge8", 65535, 65535, 8, 1, 8192)
image("huge16", 65535, 65535, 16, 1, 8192)
image("hugergb", 65535, 65535, 8, 3, 8192)
image("rowshort", 512, 512, 16, 1, 512 * 512 * 2 - 1024)
image("framesshort", 64, 64, 8, 1, 64 * 64 * 2 + 100, frames=3)
image("sound", 64, 64, 8, 1, 64 * 64)
image("sound3", 64, 64, 8, 1, 64 * 64 * 3, frames=3)
