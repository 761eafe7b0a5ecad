#!/usr/bin/python3
"""Compares DICOM files as pydicom sees them:
pydicom_compare.py ORIGINAL COPY... [-- ORIGINAL COPY...]...

Prints each difference between the data set of the original and that of
each copy, at most a few per copy, and exits with 1 when there is one.
What only the encoding decides is left out: the meta information, group
lengths, trailing padding, the byte order of binary values, VRs that
pydicom cannot tell from the data (UN beside a known VR, OB beside OW,
US beside SS), the padding of values, an empty Specific Character Set and
text line ends (a bare LF is CR LF in a copy). Native pixel data is compared as
its bytes in little-endian order, encapsulated pixel data as the list of
its fragments (the offset table is left out).
"""
import struct
import sys
import warnings

import numpy
import pydicom
from pydicom.dataelem import DataElement_from_raw, RawDataElement
from pydicom.multival import MultiValue
from pydicom.valuerep import PersonName

WORD_SIZE = {'OW': 2, 'OF': 4, 'OL': 4, 'OD': 8, 'OV': 8, 'US': 2, 'SS': 2, 'UL': 4, 'SL': 4, 'FL': 4, 'FD': 8}


def text(value):
    if isinstance(value, bytes):
        return value.rstrip(b' \0')
    value = str(value).replace('\r\n', '\n').rstrip(' \0')
    return value


def normalised(value):
    if isinstance(value, (list, MultiValue)):
        return [normalised(v) for v in value]
    if isinstance(value, PersonName):
        return text(str(value))
    if isinstance(value, (str, bytes)):
        return text(value)
    if isinstance(value, float) and value != value:
        return 'nan'
    return value


def little_endian_bytes(element, little):
    data = element.value or b''
    size = WORD_SIZE.get(element.VR)
    if little or not size or len(data) % size:
        return bytes(data)
    return numpy.frombuffer(data, dtype='>u%d' % size).astype('<u%d' % size).tobytes()


def fragments(data):
    """The items after the offset table, a pad byte left out."""
    items, at = [], 0
    while at + 8 <= len(data):
        group, element, length = struct.unpack_from('<HHI', data, at)
        if (group, element) != (0xFFFE, 0xE000):
            break
        items.append(data[at + 8:at + 8 + length])
        at += 8 + length
    return [f[:-1] if f.endswith(b'\0') else f for f in items[1:]]


def pixels(ds):
    """Native pixel data as little-endian bytes (OW swapped in words, OB
    never), or the fragments of encapsulated data. pydicom's own arrays are
    not used: it leaves 8-bit OW of big-endian files unswapped."""
    syntax = ds.file_meta.get('TransferSyntaxUID')
    if syntax is not None and syntax.is_compressed and syntax != pydicom.uid.DeflatedExplicitVRLittleEndian:
        return ('fragments', fragments(ds.PixelData))
    return ('bytes', little_endian_bytes(ds['PixelData'], ds.is_little_endian).rstrip(b'\0'))


def unknown_as_little_endian(ds):
    """UN values are little endian in every transfer syntax, where pydicom
    reads those of a big-endian file as big endian: their raw elements are
    marked little endian before pydicom converts them."""
    for tag, raw in list(ds._dict.items()):
        if isinstance(raw, RawDataElement) and raw.VR == 'UN' and not raw.is_little_endian:
            ds._dict[tag] = raw._replace(is_little_endian=True)


def as_vr(element, vr, ds):
    raw = RawDataElement(element.tag, vr, len(element.value or b''), element.value or b'', 0, True, True)
    try:
        return DataElement_from_raw(raw, ds._character_set)
    except Exception:
        return element


def compare(a, b, little_a, little_b, where, out, top=None):
    unknown_as_little_endian(a)
    unknown_as_little_endian(b)
    tags = sorted(set(a.keys()) | set(b.keys()))
    for tag in tags:
        if tag.element == 0 or tag.group == 0x0002 or tag == 0xFFFCFFFC:
            continue
        name = '%s(%04X,%04X)' % (where, tag.group, tag.element)
        ea, eb = a.get(tag), b.get(tag)
        if tag == 0x00080005 and not (ea and ea.value) and not (eb and eb.value):
            continue
        if ea is None or eb is None:
            out.append('%s only in the %s' % (name, 'copy' if ea is None else 'original'))
            continue
        if ea.VR == 'SQ' or eb.VR == 'SQ':
            items_a, items_b = list(ea.value or []), list(eb.value or [])
            if ea.VR != eb.VR or len(items_a) != len(items_b):
                out.append('%s: %s with %d items, %s with %d' % (name, ea.VR, len(items_a), eb.VR, len(items_b)))
                continue
            for i, (ia, ib) in enumerate(zip(items_a, items_b)):
                compare(ia, ib, little_a, little_b, '%s[%d]' % (name, i), out)
            continue
        if tag == 0x7FE00010 and top is not None:
            pa, pb = pixels(top[0]), pixels(top[1])
            if pa != pb:
                out.append('%s: pixel data differs (%s, %s)' % (name, pa[0], pb[0]))
            continue
        # A value pydicom leaves UN (one too long for its VR's 2-byte length)
        # is read as the VR of the other side, little endian.
        if (ea.VR == 'UN') != (eb.VR == 'UN'):
            if ea.VR == 'UN':
                ea = as_vr(ea, eb.VR, a)
            else:
                eb = as_vr(eb, ea.VR, b)
        binary = {'OB', 'OW', 'OF', 'OD', 'OL', 'OV', 'UN', 'OB or OW', 'US or OW'}
        if ea.VR in binary or eb.VR in binary:
            va = little_endian_bytes(ea, little_a) if ea.VR in binary else None
            vb = little_endian_bytes(eb, little_b) if eb.VR in binary else None
            if va is not None and vb is not None:
                if va.rstrip(b'\0') != vb.rstrip(b'\0'):
                    out.append('%s: %s %r... != %s %r...' % (name, ea.VR, va[:16], eb.VR, vb[:16]))
                continue
        va, vb = normalised(ea.value), normalised(eb.value)
        if va != vb and not (va in ('', None, []) and vb in ('', None, [])):
            out.append('%s: %s %r != %s %r' % (name, ea.VR, str(va)[:80], eb.VR, str(vb)[:80]))


def read(path):
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        return pydicom.dcmread(path, force=True)


def main():
    warnings.simplefilter('ignore')
    failed = False
    groups = [[]]
    for argument in sys.argv[1:]:
        if argument == '--':
            groups.append([])
        else:
            groups[-1].append(argument)
    for group in (g for g in groups if g):
        original = read(group[0])
        for path in group[1:]:
            copy = read(path)
            out = []
            compare(original, copy, original.is_little_endian, copy.is_little_endian, '', out, (original, copy))
            for line in out[:8]:
                print('%s: %s' % (path, line))
            failed = failed or bool(out)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
