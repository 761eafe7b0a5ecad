#!/usr/bin/python3
"""Writes what pydicom's FileSet sees in pydicom's DICOMDIR samples, for the
DICOMDIR tests that compare with it. Two kinds of lines, tab-separated:

  tree <sample> <depth> <record type> <key> <file ID>
      every record of a sample in the order of pydicom's tree walk; the key
      is what pydicom identifies the record by (Patient ID for patients,
      else the instance UID); the file ID joins its components with "\\".
  find <query> <SOP Instance UID>
      the instances that FileSet.find returns on dicomdirtests/DICOMDIR for
      a query written keyword=value[;keyword=value...]; a query whose
      values hold "|" is the union of the finds for each value (pydicom
      has no lists of values). A query that finds nothing has one line
      with an empty UID.

Run with Debian's python3, which has pydicom.
"""
import os
import sys
import warnings

import pydicom
from pydicom.fileset import FileSet

SAMPLES = ['DICOMDIR', 'DICOMDIR-bigEnd', 'DICOMDIR-implicit', 'DICOMDIR-reordered', 'DICOMDIR-nooffset',
           'TINY_ALPHA/DICOMDIR']

QUERIES = [
    'PatientID=77654033',
    'PatientName=Doe^Peter',
    'StudyInstanceUID=1.3.6.1.4.1.5962.1.1.0.0.0.1194734704.16302.0.1',
    'StudyDate=20010101',
    'Modality=MR',
    'Modality=CT;PatientID=98890234',
    'SeriesInstanceUID=1.3.6.1.4.1.5962.1.1.0.0.0.1196533885.18148.0.118',
    'SOPInstanceUID=1.3.6.1.4.1.5962.1.1.0.0.0.1196527414.5534.0.11',
    'StudyInstanceUID=1.3.6.1.4.1.5962.1.1.0.0.0.1196527414.5534.0.1|1.3.6.1.4.1.5962.1.1.0.0.0.1194734704.16302.0.1',
    'PatientID=NOBODY',
]


def key(node):
    if node.record_type == 'PATIENT':
        return str(node._record.PatientID)
    return str(node.key)


def file_id(node):
    value = node._record.get('ReferencedFileID')
    if value is None:
        return ''
    if isinstance(value, str):
        return value
    return '\\'.join(value)


def main():
    root = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'test_files', 'dicomdirtests')
    lines = []
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        for sample in SAMPLES:
            fs = FileSet(pydicom.dcmread(os.path.join(root, sample)))
            for node in fs._tree:
                lines.append('\t'.join(['tree', sample, str(node.depth), node.record_type, key(node), file_id(node)]))
        fs = FileSet(pydicom.dcmread(os.path.join(root, 'DICOMDIR')))
        for query in QUERIES:
            pairs = [part.split('=', 1) for part in query.split(';')]
            found = set()
            choices = [[(kw, v) for v in values.split('|')] for kw, values in pairs]
            # One find per combination of the listed values.
            combinations = [[]]
            for options in choices:
                combinations = [c + [o] for c in combinations for o in options]
            for combination in combinations:
                for instance in fs.find(**dict(combination)):
                    found.add(str(instance.SOPInstanceUID))
            for uid in sorted(found) or ['']:
                lines.append('\t'.join(['find', query, uid]))
    with open(sys.argv[1] + '.tmp', 'w') as out:
        out.write('\n'.join(lines) + '\n')
    os.replace(sys.argv[1] + '.tmp', sys.argv[1])


if __name__ == '__main__':
    main()
