"""The grey levels of an icon windowed as a thumbnail shows it.

iconwindow_peer.py FILE CENTER WIDTH OUT.pgm

pydicom's pixels of FILE (an icon written as an image of its own),
rescaled and windowed linearly by pydicom with CENTER and WIDTH, spread
over 0 to 255 and written top row first as an 8-bit PGM, unturned.
"""
import sys

import pydicom

from windowed_peer import windowed_grey, write_pgm


def main(path, center, width, out):
    write_pgm(windowed_grey(pydicom.dcmread(path), center, width), out)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
