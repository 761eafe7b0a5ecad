"""Writes a pydicom data set as a Part 10 file in explicit VR of the byte
order asked for, the header naming the given transfer syntax, for the
archive fixtures and the archive benchmark."""
from pydicom.dataset import FileDataset, FileMetaDataset


def save(ds, path, ts, little, implementation_uid):
    fm = FileMetaDataset()
    fm.MediaStorageSOPClassUID = ds.SOPClassUID
    fm.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    fm.TransferSyntaxUID = ts
    fm.ImplementationClassUID = implementation_uid
    fds = FileDataset(path, ds, file_meta=fm, preamble=b"\0" * 128)
    fds.is_little_endian = little
    fds.is_implicit_VR = False
    fds.save_as(path, write_like_original=False)
