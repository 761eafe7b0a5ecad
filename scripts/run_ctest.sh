#!/usr/bin/env bash
# Runs ctest and adds the tests that CTest itself skipped to the file that
# LV_SKIP_LOG names, as the test programs add the tests they skip
# (testsupport/skiplog.cpp): a test that ended with its SKIP_RETURN_CODE (77
# in our scripts), whose output matched its SKIP_REGULAR_EXPRESSION, or that
# is disabled. CTest counts those as passed or not run, so only the log shows
# them; scripts/skipped_tests.sh then fails on one that is not allowed.
# Usage: scripts/run_ctest.sh [CTEST ARGUMENTS...]; exits with ctest's status.
# A skipped test's reason is the last line it wrote (the skipping scripts
# write why just before they exit).
set -euo pipefail
junit=$(mktemp)
trap 'rm -f "$junit"' EXIT
status=0
ctest --output-junit "$junit" "$@" || status=$?
if [ -n "${LV_SKIP_LOG:-}" ] && [ -s "$junit" ]; then
  python3 - "$junit" >>"$LV_SKIP_LOG" <<'EOF'
import sys
import xml.etree.ElementTree as ET

for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    skipped = case.find("skipped")
    disabled = case.get("status") == "disabled"
    if skipped is None and not disabled:
        continue
    lines = [l.strip() for l in (case.findtext("system-out") or "").splitlines() if l.strip()]
    if disabled:
        reason = "disabled (its DISABLED test property)"
    else:
        reason = lines[-1] if lines else skipped.get("message", "skipped by CTest")
    reason = reason.replace("\t", " ")[:300]
    sys.stdout.write(f"{case.get('name')}\t{reason}\n")
EOF
fi
exit "$status"
