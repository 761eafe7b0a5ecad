#!/usr/bin/python3
"""Makes peer variants of the Part 10 sample files for the stream tests:
gen_part10_variants.py CASES FOLDER LIST

For each file listed in CASES (one path a line), DCMTK's dcmconv writes it
in the native transfer syntaxes other than its own, and GDCM's gdcmconv
decodes an encapsulated one (--raw) and encodes a native image as RLE (its
empty offset table, one fragment per frame). The variants go into FOLDER,
named after the original and the tool; LIST receives a line for each
original: its path and those of its variants that pydicom reads, separated
by tabs. A variant that a tool cannot make (no codec, no image) is left out.
"""
import concurrent.futures
import os
import resource
import subprocess
import sys
import warnings

import pydicom

NATIVE = {
    '1.2.840.10008.1.2': 'ti',
    '1.2.840.10008.1.2.1': 'te',
    '1.2.840.10008.1.2.2': 'tb',
}
DEFLATED = '1.2.840.10008.1.2.1.99'


def readable(path):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter('ignore')
            pydicom.dcmread(path)
        return True
    except Exception:
        return False


def transfer_syntax(path):
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        meta = pydicom.dcmread(path, stop_before_pixels=True)
    return str(meta.file_meta.get('TransferSyntaxUID', ''))


def made(command, target):
    if os.path.exists(target):
        os.remove(target)
    # A tool that crashes on a sample leaves no core file behind.
    result = subprocess.run(command + [target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
    if result.returncode != 0 or not os.path.exists(target) or not readable(target):
        if os.path.exists(target):
            os.remove(target)
        return False
    return True


def variants(path, folder):
    base = os.path.join(folder, os.path.splitext(os.path.basename(path))[0])
    syntax = transfer_syntax(path)
    out = []
    if syntax in NATIVE or syntax == DEFLATED:
        for option in ('ti', 'te', 'tb'):
            if NATIVE.get(syntax) == option:
                continue
            target = '%s.dcmconv-%s.dcm' % (base, option)
            if made(['dcmconv', '+' + option, path], target):
                out.append(target)
        if syntax in NATIVE:
            target = base + '.gdcmconv-rle.dcm'
            if made(['gdcmconv', '--rle', path], target):
                out.append(target)
    elif syntax:
        target = base + '.gdcmconv-raw.dcm'
        if made(['gdcmconv', '--raw', path], target):
            out.append(target)
    return out


def main():
    cases, folder, listing = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    with open(cases) as lines:
        paths = [line.strip() for line in lines if line.strip()]
    # The peers run side by side, one sample each: the variants are what
    # the longest step of a build waits for. The list keeps the samples' order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        groups = list(pool.map(lambda path: [path] + variants(path, folder), paths))
    with open(listing + '.tmp', 'w') as out:
        for group in groups:
            out.write('\t'.join(group) + '\n')
    os.replace(listing + '.tmp', listing)


if __name__ == '__main__':
    main()
