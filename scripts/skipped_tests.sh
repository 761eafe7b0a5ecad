#!/usr/bin/env bash
# Lists the tests that skipped in a run, as the test programs wrote them to
# the file that LV_SKIP_LOG named (testsupport/skiplog.cpp), and fails when
# one of them is not allowed: CTest counts a suite with a skipped test as
# passed, so a test that stopped running would go unseen.
# Usage: scripts/skipped_tests.sh LOG [ALLOWED]
# ALLOWED (default scripts/allowed_skips.txt) holds a line per allowed skip:
# the test's name ("Suite.Test", "*" stands for any text) and why it skips.
set -euo pipefail
log=$1
allowed=${2:-"$(dirname "$0")/allowed_skips.txt"}
if [ ! -s "$log" ]; then
  echo "No test skipped."
  exit 0
fi
patterns=()
while read -r pattern _; do
  case "$pattern" in '' | '#'*) continue ;; esac
  patterns+=("$pattern")
done <"$allowed"
status=0
echo "Skipped tests:"
while IFS=$'\t' read -r name reason; do
  ok=0
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    if [[ $name == $pattern ]]; then
      ok=1
      break
    fi
  done
  if ((ok)); then
    echo "  $name: $reason"
  else
    echo "  $name: $reason -- not allowed (not named in $allowed)"
    status=1
  fi
done < <(sort -u "$log")
exit "$status"
