#!/usr/bin/env python3
"""Writes the character-set mapping files IR<number>.txt of the DICOM toolkit.

Each file serves one repertoire of the DICOM standard (PS3.3 C.12.1.1.2):
its first line is "ESC" and the escape sequence that designates it (PS3.5
section 6.1.2.5), the other lines map a code ("0x.." as the repertoire
writes it, double-byte codes as their two GL bytes) to a UTF-16 code unit.
The tables are taken from ICU (libicuuc, through ctypes, so that nothing
but the Python standard library and the ICU runtime is needed): every code
in the repertoire's range that ICU decodes to one character of the Basic
Multilingual Plane and encodes back to the same bytes, private-use
characters of vendor extensions left out.

Usage: gen_charsets.py --out DIR [--icu-lib PATH]
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import sys
import tempfile

# IR number, escape sequence, ICU converter, and the codes taken from it:
# ("bytes", [(first, last), ...]) for single-byte sets,
# ("rows", prefix, first row, last row) for 94x94 sets, rows and cells as GL
# bytes (ICU is asked for the EUC form: prefix, row | 0x80, cell | 0x80).
REPERTOIRES = [
    (100, "-A", "ISO-8859-1", ("bytes", [(0x00, 0xFF)])),
    (101, "-B", "ibm-912_P100-1995", ("bytes", [(0x00, 0xFF)])),
    (109, "-C", "ibm-913_P100-2000", ("bytes", [(0x00, 0xFF)])),
    (110, "-D", "ibm-914_P100-1995", ("bytes", [(0x00, 0xFF)])),
    (126, "-F", "ibm-9005_X110-2007", ("bytes", [(0x00, 0xFF)])),
    (127, "-G", "ibm-1089_P100-1995", ("bytes", [(0x00, 0xFF)])),
    (138, "-H", "ibm-5012_P100-1999", ("bytes", [(0x00, 0xFF)])),
    (144, "-L", "ibm-915_P100-1995", ("bytes", [(0x00, 0xFF)])),
    (148, "-M", "ibm-920_P100-1995", ("bytes", [(0x00, 0xFF)])),
    (166, "-T", "iso-8859_11-2001", ("bytes", [(0x00, 0xFF)])),
    (203, "-b", "ibm-923_P100-1998", ("bytes", [(0x00, 0xFF)])),
    # JIS X 0201: the single bytes of IBM-943, whose lower half is JIS-Roman
    # (yen sign at 0x5C, overline at 0x7E).
    (13, ")I", "ibm-943_P130-1999", ("bytes", [(0x00, 0x7F), (0xA1, 0xDF)])),
    (14, "(J", "ibm-943_P130-1999", ("bytes", [(0x00, 0x7F)])),
    # JIS X 0208 and JIS X 0212 (rows 2 to 77; IBM's additions lie above).
    (87, "$B", "ibm-954_P101-2007", ("rows", b"", 0x21, 0x7E)),
    (159, "$(D", "ibm-954_P101-2007", ("rows", b"\x8f", 0x21, 0x6D)),
    # KS X 1001 and GB 2312 (rows 1 to 87; IBM's additions lie above).
    (149, "$)C", "ibm-970_P110_P110-2006_U2", ("rows", b"", 0x21, 0x7E)),
    (58, "$)A", "ibm-1383_P110-1999", ("rows", b"", 0x21, 0x77)),
]


class Icu:
    """The few ICU converter calls needed, with stop callbacks in both directions."""

    def __init__(self, path):
        if not path:
            path = ctypes.util.find_library("icuuc")
        if not path:
            sys.exit("gen_charsets.py: the ICU library (libicuuc) was not found; install libicu-dev")
        # A bare name ("libicuuc.so.72") is for the loader to find.
        real = os.path.realpath(path) if os.sep in path else path
        self.lib = ctypes.CDLL(real)
        # ICU renames its symbols with the major version: ucnv_open_72.
        match = re.search(r"\.so\.(\d+)", real)
        suffixes = (["_" + match.group(1)] if match else []) + [""]
        for suffix in suffixes:
            if hasattr(self.lib, "ucnv_open" + suffix):
                self.suffix = suffix
                break
        else:
            sys.exit("gen_charsets.py: %s has no ucnv_open" % real)
        version = (ctypes.c_uint8 * 4)()
        self._fn("u_getVersion", None, [ctypes.c_void_p])(version)
        self.version = ".".join(str(v) for v in version[:3])

        err = ctypes.POINTER(ctypes.c_int)
        self.open = self._fn("ucnv_open", ctypes.c_void_p, [ctypes.c_char_p, err])
        self.close = self._fn("ucnv_close", None, [ctypes.c_void_p])
        self.to_u = self._fn("ucnv_toUChars", ctypes.c_int32,
                             [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, err])
        self.from_u = self._fn("ucnv_fromUChars", ctypes.c_int32,
                               [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, err])
        callback = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, err]
        self.set_to_u = self._fn("ucnv_setToUCallBack", None, callback)
        self.set_from_u = self._fn("ucnv_setFromUCallBack", None, callback)
        self.stop_to_u = ctypes.cast(getattr(self.lib, "UCNV_TO_U_CALLBACK_STOP" + self.suffix), ctypes.c_void_p)
        self.stop_from_u = ctypes.cast(getattr(self.lib, "UCNV_FROM_U_CALLBACK_STOP" + self.suffix), ctypes.c_void_p)

    def _fn(self, name, restype, argtypes):
        f = getattr(self.lib, name + self.suffix)
        f.restype = restype
        f.argtypes = argtypes
        return f

    def converter(self, name):
        e = ctypes.c_int(0)
        cnv = self.open(name.encode("ascii"), ctypes.byref(e))
        if e.value > 0 or not cnv:
            sys.exit("gen_charsets.py: ICU has no converter %s (error %d)" % (name, e.value))
        self.set_to_u(cnv, self.stop_to_u, None, None, None, ctypes.byref(e))
        self.set_from_u(cnv, self.stop_from_u, None, None, None, ctypes.byref(e))
        return cnv

    def decode(self, cnv, data):
        out = (ctypes.c_uint16 * 8)()
        e = ctypes.c_int(0)
        n = self.to_u(cnv, out, len(out), data, len(data), ctypes.byref(e))
        return list(out[:n]) if e.value <= 0 else None

    def encode(self, cnv, units):
        src = (ctypes.c_uint16 * len(units))(*units)
        out = ctypes.create_string_buffer(16)
        e = ctypes.c_int(0)
        n = self.from_u(cnv, out, len(out), src, len(units), ctypes.byref(e))
        return out.raw[:n] if e.value <= 0 else None


def round_trip(icu, cnv, data):
    """The UTF-16 unit that the bytes stand for, or None."""
    units = icu.decode(cnv, data)
    if not units or len(units) != 1:
        return None
    unit = units[0]
    if 0xD800 <= unit <= 0xDFFF or 0xE000 <= unit <= 0xF8FF:
        return None
    return unit if icu.encode(cnv, units) == data else None


def mappings(icu, converter, source):
    cnv = icu.converter(converter)
    try:
        result = []
        if source[0] == "bytes":
            for first, last in source[1]:
                for code in range(first, last + 1):
                    unit = round_trip(icu, cnv, bytes([code]))
                    if unit is not None:
                        result.append((code, unit))
        else:
            _, prefix, first_row, last_row = source
            for row in range(first_row, last_row + 1):
                for cell in range(0x21, 0x7F):
                    unit = round_trip(icu, cnv, prefix + bytes([row | 0x80, cell | 0x80]))
                    if unit is not None:
                        result.append((row << 8 | cell, unit))
        return result
    finally:
        icu.close(cnv)


def describe(source):
    """The provenance line that the tests read to ask ICU the same question."""
    if source[0] == "bytes":
        return "bytes=" + ",".join("%02X-%02X" % r for r in source[1])
    _, prefix, first_row, last_row = source
    return "prefix=%s rows=%02X-%02X" % (prefix.hex().upper() or "-", first_row, last_row)


def write_file(directory, ir, escape, converter, source, table, icu_version):
    width = 2 if source[0] == "bytes" else 4
    lines = ["ESC " + escape,
             "# ISO-IR %d, generated by gen_charsets.py from ICU %s" % (ir, icu_version),
             "# icu-source: converter=%s %s" % (converter, describe(source))]
    lines += ["0x%0*X 0x%04X" % (width, code, unit) for code, unit in table]
    # Written beside the target and renamed over it: never a half-written
    # table. mkstemp makes the file for its owner alone; the table is read
    # by every user, as the other data files beside the libraries are.
    fd, temp = tempfile.mkstemp(prefix=".IR%d." % ir, dir=directory)
    try:
        os.fchmod(fd, 0o644)
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(temp, os.path.join(directory, "IR%d.txt" % ir))
    except BaseException:
        os.unlink(temp)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the IR<number>.txt files")
    parser.add_argument("--icu-lib", default=None, help="path of libicuuc (found by the loader when left out)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    icu = Icu(args.icu_lib)
    for ir, escape, converter, source in REPERTOIRES:
        write_file(args.out, ir, escape, converter, source, mappings(icu, converter, source), icu.version)


if __name__ == "__main__":
    main()
