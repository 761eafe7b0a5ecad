#!/usr/bin/python3
"""Lists the Part 10 files among pydicom's sample files that pydicom itself
reads (dcmread without force), one path a line, for the stream tests that
read them, rewrite them and compare both with DCMTK's dcmdump. Truncated
files, which pydicom reads as far as they go, are left to a test of their
own: we refuse them. The files
stay where pydicom keeps them. Run with Debian's python3, which has pydicom.
"""
import os
import sys
import warnings

import pydicom


def main():
    data = os.path.join(os.path.dirname(pydicom.__file__), 'data')
    paths = []
    for folder in ('test_files', 'charset_files'):
        root = os.path.join(data, folder)
        for name in sorted(os.listdir(root)):
            path = os.path.join(root, name)
            if not os.path.isfile(path) or 'truncated' in name:
                continue
            try:
                with warnings.catch_warnings():
                    warnings.simplefilter('ignore')
                    pydicom.dcmread(path)
            except Exception:
                continue
            paths.append(path)
    with open(sys.argv[1] + '.tmp', 'w') as out:
        for path in paths:
            out.write(path + '\n')
    os.replace(sys.argv[1] + '.tmp', sys.argv[1])


if __name__ == '__main__':
    main()
