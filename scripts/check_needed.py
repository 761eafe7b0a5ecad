#!/usr/bin/env python3
"""Checks that a program needs none of the named libraries, directly or
through the project's own libraries that it needs.

The NEEDED entries of the program (readelf -d) are followed through every
library that lies beside it (the project's own, in the build's bin folder);
a library of the system is looked at by name only. A needed library whose
name starts with one of the given prefixes fails the check, with the chain
that brings it in. Usage: check_needed.py PROGRAM PREFIX... (a prefix such
as libQt6 or libWidgetry.so)
"""
import os
import re
import subprocess
import sys

NEEDED = re.compile(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]")


def needed(path):
    out = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    return NEEDED.findall(out)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, prefixes = argv[1], tuple(argv[2:])
    folder = os.path.dirname(os.path.abspath(program))
    chains = {os.path.basename(program): [os.path.basename(program)]}
    pending = [program]
    found = []
    while pending:
        path = pending.pop()
        chain = chains[os.path.basename(path)]
        for name in needed(path):
            if name in chains:
                continue
            chains[name] = chain + [name]
            if name.startswith(prefixes):
                found.append(" -> ".join(chains[name]))
            beside = os.path.join(folder, name)
            if os.path.isfile(beside):
                pending.append(beside)
    for line in sorted(found):
        print("needs " + line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
