#!/usr/bin/python3
"""Writes worklist files in three character sets for wlmscpfs (pydicom):
gen_worklist_charsets.py FOLDER

  l1.wl  ISO_IR 100       Müller^Hans  (PatientID L1)
  l2.wl  ISO_IR 100       Meier^Jörg   (L2)
  j1.wl  \\ISO 2022 IR 87  山田^太郎    (J1)
  u1.wl  ISO_IR 192       Müller^Anna  (U1)
  u2.wl  ISO_IR 192       山田^花子    (U2)

Each has what wlmscpfs wants of an entry: a scheduled CT step with its
station, date, time, description and ID, and a requested procedure.
"""
import os
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian

ENTRIES = [
    ('l1', 'ISO_IR 100', 'Müller^Hans', 'L1'),
    ('l2', 'ISO_IR 100', 'Meier^Jörg', 'L2'),
    ('j1', ['', 'ISO 2022 IR 87'], '山田^太郎', 'J1'),
    ('u1', 'ISO_IR 192', 'Müller^Anna', 'U1'),
    ('u2', 'ISO_IR 192', '山田^花子', 'U2'),
]


def main(folder):
    for number, (name, charset, patient, patient_id) in enumerate(ENTRIES, 1):
        ds = Dataset()
        ds.SpecificCharacterSet = charset
        ds.AccessionNumber = 'ACC%d' % number
        ds.PatientName = patient
        ds.PatientID = patient_id
        ds.PatientBirthDate = '19700101'
        ds.PatientSex = 'O'
        ds.StudyInstanceUID = '1.2.826.0.1.3680043.9999.144.%d' % number
        ds.RequestedProcedureID = 'RP%d' % number
        ds.RequestedProcedureDescription = 'CT abdomen'
        step = Dataset()
        step.Modality = 'CT'
        step.ScheduledStationAETitle = 'CTSCANNER'
        step.ScheduledProcedureStepStartDate = '20260101'
        step.ScheduledProcedureStepStartTime = '0800'
        step.ScheduledProcedureStepDescription = 'Abdomen step'
        step.ScheduledProcedureStepID = 'SPS%d' % number
        ds.ScheduledProcedureStepSequence = Sequence([step])
        meta = FileMetaDataset()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        meta.MediaStorageSOPClassUID = '1.2.276.0.7230010.3.1.0.1'
        meta.MediaStorageSOPInstanceUID = ds.StudyInstanceUID + '.1'
        ds.file_meta = meta
        ds.preamble = b'\0' * 128
        ds.is_little_endian = True
        ds.is_implicit_VR = False
        ds.save_as(os.path.join(folder, name + '.wl'), write_like_original=False)


if __name__ == '__main__':
    main(sys.argv[1])
