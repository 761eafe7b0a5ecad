#!/usr/bin/env python3
"""Checks that only the platform layer talks to the operating system and the
third-party libraries: a source file outside platform/ includes the C++
standard library and the project's own headers, nothing else.

    scripts/check_includes.py [source root]

Test code (tests/, fuzz/, testsupport/, bench/) drives peers and may also
include the system's headers and those of its test tools and peers.
Library files that still call the system directly are listed in
scripts/include_debt.txt with the headers each may include; the list only
shrinks, and a header not listed for its file fails like any other.
Exits 1 and names every offending line when the rule is broken.
"""

import os
import re
import sys

STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())

# Headers test code may include besides the standard ones: the system's
# (POSIX and Linux) and those of the test tools and peers.
TEST_SYSTEM = re.compile(
    r"^(sys|netinet|arpa|linux|sanitizer)/.*|^(unistd|fcntl|dirent|dlfcn|elf|grp|pwd|poll|pty|sched|signal|"
    r"spawn|netdb|termios|errno|time|locale|langinfo|iconv|fnmatch|ucontext|pthread|syslog)\.h$")
TEST_PEERS = re.compile(r"^(gtest|gmock|benchmark|dcmtk|unicode)/|^Q[A-Za-z]+$|^gdcm[A-Z][A-Za-z0-9]*\.h$|^duktape\.h$")

TEST_DIRS = ("tests", "fuzz")
TEST_ROOTS = ("testsupport", "bench")
SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"]')
SKIP_DIRS = {".git", ".cache"}


def is_test(rel):
    parts = rel.split("/")
    return parts[0] in TEST_ROOTS or any(p in TEST_DIRS for p in parts[:-1])


def read_debt(root):
    debt = {}
    path = os.path.join(root, "scripts", "include_debt.txt")
    if not os.path.exists(path):
        return debt
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, headers = line.partition(":")
            debt[name.strip()] = set(headers.split())
    return debt


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIP_DIRS and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            if SOURCE.search(name):
                rel = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
                yield rel


def check(root):
    debt = read_debt(root)
    problems = []
    ours = list(sources(root))
    for rel in ours:
        if rel.startswith("platform/"):
            continue
        test = is_test(rel)
        allowed_debt = debt.get(rel, set())
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                if kind == '"':
                    # A quoted name must be one of ours: beside the file, from
                    # the source root, or a header of the tree that a target's
                    # include folders reach.
                    here = os.path.join(root, os.path.dirname(rel), header)
                    if os.path.exists(here) or os.path.exists(os.path.join(root, header)):
                        continue
                    if any(o.endswith("/" + header) for o in ours):
                        continue
                    if header.endswith((".inc", ".h")) and "/" in header and not header.startswith((".", "/")):
                        # Headers generated into the build tree, named from the source root.
                        if os.path.isdir(os.path.join(root, header.split("/")[0])):
                            continue
                if header in STANDARD or header in allowed_debt:
                    continue
                if test and (TEST_SYSTEM.match(header) or TEST_PEERS.match(header)):
                    continue
                problems.append(f"{rel}:{number}: includes {kind}{header}{'>' if kind == '<' else kind} "
                                "outside the platform layer")
    return problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) of system or third-party headers outside platform/: "
              "give the call a small interface in platform/ and include that instead")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
