#!/bin/sh
# Runs the dictionary's test of hostile language codes under strace and
# fails when a translation file other than the en-us one was looked for.
set -eu
tests=$1
strace -f -qq -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -qq -e trace=open,openat,stat,lstat,newfstatat,statx,access,faccessat,faccessat2 -o "$trace" \
  "$tests" --gtest_filter=TxtTranslatorPaths.HostileLanguageOpensNoFile >/dev/null 2>&1 || { echo "the test failed"; exit 1; }
grep -q 'TxtTranslate_en-us\.xml' "$trace" || { echo "the en-us file was not opened"; exit 1; }
if grep 'TxtTranslate_' "$trace" | grep -v 'TxtTranslate_en-us\.xml'; then
  echo "a file name was built from a hostile language code"
  exit 1
fi
