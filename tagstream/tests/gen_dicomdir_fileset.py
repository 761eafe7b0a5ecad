#!/usr/bin/python3
"""Makes a file set of mixed objects for the DICOMDIR tests from pydicom's
samples: gen_dicomdir_fileset.py FOLDER

Four patients, each in a character set of its own (ISO_IR 100, ISO_IR 192,
ISO 2022 IR 87, GB18030), with CT and MR images in Explicit VR Little
Endian, Implicit VR Little Endian and Explicit VR Big Endian, grayscale
presentation states, RT dose, plan and structure sets, a verified and an
unverified SR document and ECG waveforms. The objects lack what their own
IODs let them lack and a DICOMDIR record needs: Study Description, values
of Study Date, Time and ID, Series Numbers and Instance Numbers.

Prints each file's path below FOLDER, one a line. The objects of a study
agree in its attributes, and those of a series in the series', as a
modality writes them.

gen_dicomdir_fileset.py --records DICOMDIR [--keys] prints the records of
a DICOMDIR as pydicom's FileSet sees them, one a line, sorted: the record
types from the root down and each record's elements without its links;
with --keys only the elements that identify a record and those that a
DICOMDIR builder must fill in where the object lacks them, an invented
Study ID without the prefix of its maker.
"""
import copy
import os
import sys
import warnings

import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import (ExplicitVRBigEndian, ExplicitVRLittleEndian, ImplicitVRLittleEndian, PYDICOM_IMPLEMENTATION_UID)

SAMPLES = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'test_files')
ROOT = '1.2.826.0.1.3680043.10.1172.'
GSPS = '1.2.840.10008.5.1.4.1.1.11.1'

STUDY_KEYS = ('StudyDate', 'StudyTime', 'StudyID', 'StudyDescription', 'AccessionNumber',
              'ReferringPhysicianName')
SERIES_KEYS = ('Modality', 'SeriesNumber', 'SeriesDate', 'SeriesTime')

PATIENTS = [
    # id, name, character set
    ('LV1', 'Müller^Hans', 'ISO_IR 100'),
    ('LV2', 'Wang^XiaoDong=王^小東', 'ISO_IR 192'),
    ('LV3', 'Yamada^Tarou=山田^太郎=やまだ^たろう', ['ISO 2022 IR 6', 'ISO 2022 IR 87']),
    ('LV4', 'Zhang^San=张^三', 'GB18030'),
]


class Maker:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.paths = []
        self.first = {}

    def uid(self, *parts):
        return ROOT + '.'.join(str(p) for p in parts)

    def save(self, ds, patient, study, series, syntax, name):
        """ds as an object of patient's study and series, written in syntax."""
        pid, pname, charset = PATIENTS[patient]
        self.count += 1
        for level, keys in (((patient, study), STUDY_KEYS), ((patient, study, series), SERIES_KEYS)):
            first = self.first.setdefault(level, ds)
            for keyword in keys:
                if keyword in first:
                    setattr(ds, keyword, getattr(first, keyword))
                elif keyword in ds:
                    delattr(ds, keyword)
        ds.SpecificCharacterSet = charset
        ds.PatientID = pid
        ds.PatientName = pname
        ds.StudyInstanceUID = self.uid(patient + 1, study)
        ds.SeriesInstanceUID = self.uid(patient + 1, study, series)
        ds.SOPInstanceUID = self.uid(patient + 1, study, series, self.count)
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = ds.SOPClassUID
        meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        meta.TransferSyntaxUID = syntax
        meta.ImplementationClassUID = PYDICOM_IMPLEMENTATION_UID
        ds.file_meta = meta
        relative = os.path.join('DICOM', pid, 'S%d' % study, name)
        os.makedirs(os.path.join(self.folder, os.path.dirname(relative)), exist_ok=True)
        ds.is_implicit_VR = syntax == ImplicitVRLittleEndian
        ds.is_little_endian = syntax != ExplicitVRBigEndian
        ds.save_as(os.path.join(self.folder, relative), write_like_original=False)
        self.paths.append(relative)
        return ds


def sample(name):
    ds = pydicom.dcmread(os.path.join(SAMPLES, name), force=True)
    ds.decode()
    for tag in list(ds.keys()):
        if tag.is_private:
            del ds[tag]
    return ds


def study_without_keys(ds):
    """What a modality may leave empty or out and a study record needs."""
    for keyword in ('StudyDescription', 'AccessionNumber'):
        if keyword in ds:
            delattr(ds, keyword)
    ds.StudyDate = ''
    ds.StudyTime = ''
    ds.StudyID = ''


def presentation_state(image, number):
    ds = Dataset()
    ds.SOPClassUID = GSPS
    ds.Modality = 'PR'
    ds.Manufacturer = 'Lumivue tests'
    ds.InstanceNumber = number
    ds.ContentLabel = 'LAYOUT%d' % number
    ds.ContentDescription = ''
    ds.ContentCreatorName = ''
    ds.PresentationCreationDate = '20240102'
    ds.PresentationCreationTime = '030405'
    ref = Dataset()
    ref.SeriesInstanceUID = image.SeriesInstanceUID
    inst = Dataset()
    inst.ReferencedSOPClassUID = image.SOPClassUID
    inst.ReferencedSOPInstanceUID = image.SOPInstanceUID
    ref.ReferencedImageSequence = Sequence([inst])
    ds.ReferencedSeriesSequence = Sequence([ref])
    ds.PresentationLUTShape = 'IDENTITY'
    return ds


def main():
    # The samples' own oddities (a UID too long) are not the matter here.
    warnings.simplefilter('ignore')
    folder = sys.argv[1]
    make = Maker(folder)

    # Patient 1: CT and MR images in three transfer syntaxes, and their
    # presentation states; Study Date, Time and ID empty, no Study Description.
    images = []
    for n in range(1, 5):
        ct = sample('CT_small.dcm')
        study_without_keys(ct)
        ct.InstanceNumber = n
        if n == 4:
            del ct.InstanceNumber
        images.append(make.save(ct, 0, 1, 1, ExplicitVRLittleEndian, 'CT%d' % n))
    for n, (name, syntax) in enumerate([('MR_small.dcm', ExplicitVRLittleEndian),
                                        ('MR_small_implicit.dcm', ImplicitVRLittleEndian),
                                        ('MR_small_bigendian.dcm', ExplicitVRBigEndian)] * 2):
        mr = sample(name)
        study_without_keys(mr)
        del mr.SeriesNumber
        mr.InstanceNumber = n + 1
        make.save(mr, 0, 1, 2, syntax, 'MR%d' % (n + 1))
    for n in (1, 2):
        make.save(presentation_state(images[n], n), 0, 1, 3, ExplicitVRLittleEndian, 'PR%d' % n)

    # Patient 2: radiotherapy; the dose has no Instance Number at all.
    dose = sample('rtdose.dcm')
    del dose.InstanceNumber
    make.save(dose, 1, 1, 1, ImplicitVRLittleEndian, 'RTDOSE')
    make.save(sample('rtdose_expb.dcm'), 1, 1, 1, ExplicitVRBigEndian, 'RTDOSE2')
    plan = sample('rtplan.dcm')
    make.save(plan, 1, 1, 2, ImplicitVRLittleEndian, 'RTPLAN')
    struct = sample('rtstruct.dcm')
    struct.InstanceNumber = ''
    make.save(struct, 1, 1, 3, ExplicitVRLittleEndian, 'RTSTRUCT')

    # Patient 3: a verified report with two verifying observers, the same
    # unverified, and ECG waveforms.
    report = sample('test-SR.dcm')
    report.VerificationFlag = 'VERIFIED'
    observers = []
    for when, who in (('20010213101112', 'Dr^First'), ('20010214121314', 'Dr^Second')):
        observer = Dataset()
        observer.VerificationDateTime = when
        observer.VerifyingObserverName = who
        observer.VerifyingOrganization = 'Lumivue'
        observer.VerifyingObserverIdentificationCodeSequence = Sequence()
        observers.append(observer)
    report.VerifyingObserverSequence = Sequence(observers)
    make.save(report, 2, 1, 1, ExplicitVRLittleEndian, 'SR1')
    draft = sample('test-SR.dcm')
    draft.VerificationFlag = 'UNVERIFIED'
    if 'VerifyingObserverSequence' in draft:
        del draft.VerifyingObserverSequence
    draft.InstanceNumber = 2
    make.save(draft, 2, 1, 1, ExplicitVRLittleEndian, 'SR2')
    for n in (1, 2):
        ecg = sample('waveform_ecg.dcm')
        ecg.InstanceNumber = n
        make.save(ecg, 2, 2, 1, ExplicitVRLittleEndian, 'ECG%d' % n)

    # Patient 4: MR and CT images, one study without Study Time, Study ID
    # and Series Number, whose time comes from the Content Time.
    for n in range(1, 5):
        mr = sample('MR_small.dcm')
        mr.InstanceNumber = n
        make.save(mr, 3, 1, 1, ExplicitVRLittleEndian, 'MR%d' % n)
    for n in range(1, 4):
        ct = sample('CT_small.dcm')
        for keyword in ('StudyTime', 'StudyID', 'SeriesNumber', 'SeriesTime', 'AcquisitionTime'):
            if keyword in ct:
                delattr(ct, keyword)
        ct.InstanceNumber = n
        make.save(ct, 3, 2, 1, ImplicitVRLittleEndian, 'CT%d' % n)

    for path in make.paths:
        print(path)


KEYS = {0x00041430, 0x00041500, 0x00041511, 0x00100020, 0x0020000D, 0x0020000E, 0x00080020, 0x00080030,
        0x00080050, 0x00081030, 0x00200010, 0x00200011, 0x00200013, 0x0040A030}


def records(path, keys_only):
    import re
    from pydicom.fileset import FileSet
    links = {0x00041400, 0x00041410, 0x00041420}
    lines = []

    def shown(e):
        if e.tag == 0x00200010:
            return re.sub('^(DCMTKSTUDY|LVSTUDY)', 'INVENTED', str(e.value))
        return e.repval if e.VR == 'SQ' else e.value

    def walk(node, above):
        for child in node.children:
            record = child._record
            here = above + [record.DirectoryRecordType]
            elements = ['%s=%s' % (e.tag, shown(e)) for e in record
                        if e.tag not in links and (not keys_only or e.tag in KEYS)]
            lines.append('/'.join(here) + ' ' + ' '.join(elements))
            walk(child, here)

    walk(FileSet(path)._tree, [])
    for line in sorted(lines):
        print(line)


if __name__ == '__main__':
    if sys.argv[1] == '--records':
        records(sys.argv[2], '--keys' in sys.argv[3:])
    else:
        main()
