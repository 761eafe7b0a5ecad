#!/usr/bin/env bash
# The include check: it passes on the source tree, and fails on a copy of
# it in which a file outside platform/ includes a system header, whether
# the file is clean or one of those listed as still calling the system, or
# calls a function of the system that a standard header happened to
# declare (not a member or a function of ours of the same name, not in a
# comment or a string; in a test, only without the header that declares it),
# or when a header of platform/ that code outside it includes passes a
# system header on.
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

# name | file | lines to plant ("\n" between lines) | whether the check must fail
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
  "system call in a library file|tagstream/set.cpp|void DropFile(const char* p) { ::unlink(p); }|fail"
  "unqualified system call|modelcore/study.cpp|static void Drop(const char* p) {\\n    unlink(p);\\n}|fail"
  "system call after return|codec/codec.cpp|static unsigned Group() { return getegid(); }|fail"
  "system call with a space before the bracket|codec/codec.cpp|static void Mask() { ::pthread_sigmask (0, nullptr, nullptr); }|fail"
  "system call in a condition|codec/codec.cpp|static bool Now(long t, void* tm) { if (!localtime_r(&t, tm)) return false; return true; }|fail"
  "member functions of the same name|tagstream/set.cpp|struct SLink { void unlink(int); };\\nstatic void Use(SLink& l, SLink* p) { l.unlink(1); p->unlink(2); }|pass"
  "a class's own function of that name|tagstream/set.cpp|void CClock::clock_gettime(int) {}\\nstatic void Use() { NTime::localtime_r(1); }|pass"
  "declarations of the same name|tagstream/set.cpp|int sigaction(int);\\nstatic bool* getegid();|pass"
  "a variable of a template type|tagstream/set.cpp|static ref_ptr<CRCmd> poll(new CRCmd);|pass"
  "system call in comments|tagstream/set.cpp|// ::unlink(path) goes here\\n/* sigaction(sig,\\n   &sa, 0) */|pass"
  "system call in strings|tagstream/set.cpp|static const char* kText = \"unlink(p)\", kChar = 'x'; static const char* kRaw = R\"(getegid())\";|pass"
  "system call in a file listed with its header|basecraft/console.cpp|static void Drop(const char* p) { ::unlink(p); }|pass"
  "system call inside platform|platform/pipe.cpp|static void Drop(const char* p) { ::unlink(p); }|pass"
  "system call in a test without its header|tagstream/tests/set_test.cpp|static void Drop(const char* p) { ::unlink(p); }|fail"
  "system call in a test with its header|tagstream/tests/set_test.cpp|#include <unistd.h>\\nstatic void Drop(const char* p) { ::unlink(p); }|pass"
  "system header in a platform header that code outside includes|platform/cstring.h|#include <sys/types.h>|fail"
  "system header in another platform header that code outside includes|platform/types.h|#include <cxxabi.h>|fail"
  "system header in a platform header only platform includes|platform/unixlisten.h|#include <sys/socket.h>|pass"
  "system call in a test with its C++ header|tagstream/tests/set_test.cpp|#include <cstdlib>\\nstatic void Set() { setenv(\"A\", \"1\", 1); }|pass"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name file line expect <<<"$c"
  [ -f "$work/$file" ] || fail "$name: $file is missing from the copy"
  cp "$work/$file" "$work/$file.orig"
  printf '%b\n' "$line" >>"$work/$file"
  if out=$(/usr/bin/python3 "$check" "$work"); then got=pass; else got=fail; fi
  mv "$work/$file.orig" "$work/$file"
  [ "$got" = "$expect" ] || fail "$name: expected $expect, got $got: $out"
  if [ "$got" = fail ]; then
    grep -q "^$file:" <<<"$out" || fail "$name: the report does not name $file: $out"
  fi
  echo "ok: $name"
done
echo "all include check cases passed"
