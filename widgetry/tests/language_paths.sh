#!/bin/sh
# Runs the test of hostile language codes under strace and fails when any
# language bundle other than those of en-us and de-de was looked for.
set -eu
tests=$1
# Where tracing is not allowed (a container without ptrace) there is nothing to check.
strace -f -qq -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -qq -e trace=open,openat,stat,lstat,newfstatat,statx,access,faccessat,faccessat2 -o "$trace" \
  "$tests" --gtest_filter=ResourceManager.HostileLanguageCodesCountAsMissing >/dev/null 2>&1 || true
grep -c 'en-us\.lvlang' "$trace" >/dev/null || { echo "the en-us bundles were not opened"; exit 1; }
if grep '\.lvlang' "$trace" | grep -v '_en-us\.lvlang\|_de-de\.lvlang\|\*_'; then
  echo "a bundle path was built from a hostile language code"
  exit 1
fi
