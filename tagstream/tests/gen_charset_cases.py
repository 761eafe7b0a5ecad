#!/usr/bin/python3
"""Writes the text values of pydicom's character-set example files as test cases.

For every data set (the file's own and each sequence item) one line
    set <file> <path> <hex of its own (0008,0005) or ->
and for every text value in it one line
    text <file> <path> <tag> <VR> <hex of the raw bytes> <hex of pydicom's string in UTF-8>
where <path> is "/" for the file's data set and "/<sequence tag>.<item index>" for
items below it. pydicom's string is the value as pydicom decodes it, several
values joined by a backslash. Run with Debian's python3, which has pydicom.
"""
import glob
import os
import sys
import warnings

import pydicom
from pydicom.charset import convert_encodings

TEXT_VRS = {'SH', 'LO', 'ST', 'LT', 'UT', 'UC', 'PN'}


def raw_charset(ds):
    if 0x00080005 not in ds:
        return None
    elem = ds.get_item(0x00080005)
    value = elem.value
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode('ascii')
    return '\\'.join(value).encode('ascii')


def as_text(value):
    if isinstance(value, (list, pydicom.multival.MultiValue)):
        return '\\'.join(str(v) for v in value)
    return '' if value is None else str(value)


def walk(out, name, ds, path, inherited):
    own = raw_charset(ds)
    charset = inherited
    if own is not None:
        charset = [v.strip() for v in own.decode('ascii').split('\\')]
        if len(charset) == 1:
            charset = charset[0]
    out.write('set %s %s %s\n' % (name, path, own.hex() if own is not None else '-'))
    for tag in ds.keys():
        raw = ds.get_item(tag)
        if raw.VR == 'SQ':
            for index, item in enumerate(ds[tag].value):
                walk(out, name, item, '%s%08X.%d/' % (path, int(tag), index), charset)
        elif raw.VR in TEXT_VRS and isinstance(raw.value, bytes):
            elem = pydicom.dataelem.DataElement_from_raw(raw, convert_encodings(charset or 'ISO_IR 6'))
            out.write('text %s %s %08X %s %s %s\n' % (
                name, path, int(tag), raw.VR, raw.value.hex() or '-',
                as_text(elem.value).encode('utf-8').hex() or '-'))


def main():
    # pydicom warns about the escape sequences that some examples use outside their set.
    warnings.simplefilter('ignore')
    out_path = sys.argv[1]
    folder = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'charset_files')
    with open(out_path + '.tmp', 'w') as out:
        for path in sorted(glob.glob(os.path.join(folder, '*.dcm'))):
            walk(out, os.path.basename(path), pydicom.dcmread(path), '/', None)
    os.replace(out_path + '.tmp', out_path)


if __name__ == '__main__':
    main()
