#!/usr/bin/env bash
# The include check: it passes on the source tree, and fails on a copy of
# it in which a file outside platform/ includes a system header, whether
# the file is clean or one of those listed as still calling the system.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check_includes.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 "$check" "$root" >/dev/null || fail "the source tree does not pass"

# A copy of the sources without build folders.
(cd "$root" && git ls-files -z --cached --others --exclude-standard 2>/dev/null || find . -type f -print0) |
  (cd "$root" && xargs -0 cp --parents -t "$work" 2>/dev/null) || true
/usr/bin/python3 "$check" "$work" >/dev/null || fail "the copy does not pass before planting"
# The copy lists one file as still calling the system, allowed one header.
printf 'basecraft/console.cpp: unistd.h\n' >>"$work/scripts/include_debt.txt"

# name | file | line to plant | whether the check must fail
cases=(
  "socket header in a clean library file|tagstream/net/listener.cpp|#include <sys/socket.h>|fail"
  "socket header with spaces after the hash|modelcore/study.cpp|#  include <sys/socket.h>|fail"
  "header a listed file is not allowed|basecraft/console.cpp|#include <sys/socket.h>|fail"
  "header a listed file is allowed|basecraft/console.cpp|#include <unistd.h>|pass"
  "allowed header in a file not listed|basecraft/fileutils.cpp|#include <unistd.h>|fail"
  "third-party library header|codec/codec.cpp|#include <sqlite3.h>|fail"
  "quoted system header|tagstream/set.cpp|#include \"sys/socket.h\"|fail"
  "socket header inside platform|platform/pipe.cpp|#include <sys/socket.h>|pass"
  "standard header|tagstream/set.cpp|#include <optional>|pass"
  "system header in a test|tagstream/net/tests/network_test.cpp|#include <sys/socket.h>|pass"
  "third-party header in a test|tagstream/tests/set_test.cpp|#include <sqlite3.h>|fail"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name file line expect <<<"$c"
  [ -f "$work/$file" ] || fail "$name: $file is missing from the copy"
  cp "$work/$file" "$work/$file.orig"
  printf '%s\n' "$line" >>"$work/$file"
  if out=$(/usr/bin/python3 "$check" "$work"); then got=pass; else got=fail; fi
  mv "$work/$file.orig" "$work/$file"
  [ "$got" = "$expect" ] || fail "$name: expected $expect, got $got: $out"
  if [ "$got" = fail ]; then
    grep -q "^$file:" <<<"$out" || fail "$name: the report does not name $file: $out"
  fi
  echo "ok: $name"
done
echo "all include check cases passed"
