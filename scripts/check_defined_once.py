#!/usr/bin/env python3
"""Checks that what a static archive defines lives in one library of a
process alone: the archive's strong global symbols (nm: T, D, B, R) are
defined as global symbols by the owner and by no other file among the given
programs and libraries and the project's libraries they need.

The NEEDED entries (readelf -d) are followed through every library that lies
beside the file that needs it (the project's own, in the build's bin folder).
A hidden copy (a local symbol) is a library's own and is not counted. Each
symbol defined elsewhere fails the check, printed with the files that define
it. Usage: check_defined_once.py ARCHIVE OWNER FILE...
"""
import os
import re
import subprocess
import sys

NEEDED = re.compile(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]")


def defined(path, kinds):
    out = subprocess.run(["nm", "--defined-only", path], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in kinds:
            names.add(parts[2])
    return names


def closure(files):
    seen, pending = {}, list(files)
    while pending:
        path = os.path.abspath(pending.pop())
        if os.path.basename(path) in seen:
            continue
        seen[os.path.basename(path)] = path
        out = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
        for name in NEEDED.findall(out):
            beside = os.path.join(os.path.dirname(path), name)
            if name not in seen and os.path.isfile(beside):
                pending.append(beside)
    return seen


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    archive, owner, files = argv[1], os.path.abspath(argv[2]), argv[3:]
    symbols = defined(archive, set("TDBR"))
    if not symbols:
        print(archive + " defines no global symbol", file=sys.stderr)
        return 2
    where = {}
    everything = closure(files + [owner])
    for path in everything.values():
        for name in defined(path, set("TDBRVWuiG")) & symbols:
            where.setdefault(name, []).append(os.path.basename(path))
    failed = 0
    for name in sorted(symbols):
        holders = sorted(where.get(name, []))
        if holders != [os.path.basename(owner)]:
            print("%s: defined in %s" % (name, ", ".join(holders) or "nothing"))
            failed = 1
    if not failed:
        print("%d symbols of %s, all in %s alone among %d files" % (len(symbols), os.path.basename(archive),
                                                                  os.path.basename(owner), len(everything)))
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
