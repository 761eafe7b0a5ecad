#!/usr/bin/env python3
"""Lists the sources that a unity build cannot batch as it stands.

Usage: scripts/unity_clashes.py <build dir>...

Reads the unity batches of each configured build directory and the names
that each of their sources defines for itself alone (in an anonymous
namespace, static, or as a macro), found by Universal Ctags, and prints
each source that defines such a name again after another source of its
batch, with the name and the earlier source. Add the printed sources to
cmake/unity_alone.txt (or rename the clash), configure again and repeat
until nothing is printed; the compiler remains the last word.
"""
import collections
import json
import os
import re
import subprocess
import sys

OWN_KINDS = {'function', 'variable', 'class', 'struct', 'enum', 'typedef', 'alias', 'enumerator', 'union', 'macro'}
TEST_MACROS = {'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST'}


def live_batches(build):
    """The unity batches build.ninja compiles (stale ones stay on disk)."""
    text = open(os.path.join(build, 'build.ninja')).read()
    batches = []
    for rel in sorted(set(re.findall(r'(\S+/Unity/unity_\d+_cxx\.cxx)', text))):
        path = rel if os.path.isabs(rel) else os.path.join(build, rel)
        if os.path.exists(path):
            sources = re.findall(r'#include "(.*)"', open(path).read())
            if len(sources) > 1:
                batches.append((path, sources))
    return batches


def own_names(tags):
    names = set()
    for tag in tags:
        kind, name = tag.get('kind'), tag['name']
        if kind not in OWN_KINDS or name in TEST_MACROS:
            continue
        if kind == 'macro':
            names.add('#' + name)
            continue
        parts = tag.get('scope', '').split('::') if tag.get('scope') else []
        scope_kind = tag.get('scopeKind', '')
        if kind == 'enumerator' and scope_kind == 'enum' and len(parts) >= 2:
            parts, scope_kind = parts[:-1], 'namespace'
        anonymous = bool(parts) and parts[-1].startswith('__anon') and scope_kind == 'namespace'
        static = 'static' in tag.get('properties', '') and scope_kind in ('namespace', '')
        if anonymous or static:
            names.add('::'.join(p for p in parts if not p.startswith('__anon')) + '::' + name)
    return names


def main(builds):
    batches = [b for build in builds for b in live_batches(build)]
    files = sorted({s for _, sources in batches for s in sources if os.path.exists(s)})
    out = subprocess.run(['ctags', '--output-format=json', '--fields=+KzsE', '-o', '-'] + files,
                         capture_output=True, text=True, check=True).stdout
    tags = collections.defaultdict(list)
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get('_type') == 'tag':
            tags[tag['path']].append(tag)
    names = {f: own_names(tags[f]) for f in files}
    clashes = collections.defaultdict(set)
    for _, sources in batches:
        first = {}
        for source in sources:
            for name in sorted(names.get(source, ())):
                if first.setdefault(name, source) != source:
                    clashes[source].add((name, os.path.relpath(first[name])))
    for source in sorted(clashes):
        print(os.path.relpath(source), '; '.join(f'{n} (also {o})' for n, o in sorted(clashes[source])))
    return 1 if clashes else 0


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
