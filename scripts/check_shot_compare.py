#!/usr/bin/env python3
"""Every picture check of the tests compares through testsupport/shot_compare.sh.

ImageMagick's compare, called on its own, compares only what two pictures
of different sizes have in common and answers a missing file with words
that a negated or unchecked test reads as a match; the script refuses
both. This check fails on any other file that calls compare: a line with
"compare" as a command word followed by an option, a quoted argument or a
variable. Usage: check_shot_compare.py [SOURCE-ROOT]
"""
import os
import re
import sys

HELPER = "testsupport/shot_compare.sh"
# This check and its test name the command they look for.
OWN = {"scripts/check_shot_compare.py", "scripts/tests/check_shot_compare_test.sh"}
SUFFIXES = (".cpp", ".h", ".sh", ".py", ".cmake", ".txt", ".bash")
CALL = re.compile(r"(?<![\w.\->:])compare\s+(?:-|'|\"|\$)")


def tracked_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    found = []
    for relative, path in tracked_files(root):
        if relative == HELPER or relative in OWN:
            continue
        try:
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    if CALL.search(line):
                        found.append(f"{relative}:{number}: {line.strip()}")
        except OSError as error:
            found.append(f"{relative}: cannot be read: {error}")
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} call(s) of compare outside {HELPER}: compare pictures through it", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
