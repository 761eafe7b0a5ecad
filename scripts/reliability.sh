#!/usr/bin/env bash
# Runs the load tests of the suite at the figures their behaviour was asked to
# hold at, too slow for every run of the suite: four processes logging 10,000
# lines each into one log with "MaxSize" 64 KB (every line in exactly one
# file), 9,000 open-write-close cycles on one
# configuration key (the journal stays small, the store sound), and 30 kills
# (SIGKILL at a random moment) of a process that modifies and saves 21
# auto-transmit protocols, and as many of one that saves 25 list definitions
# (after each the stored set is the one before the save or the one after it,
# whole). Where the benchmarks are built, the same 9,000 writes are timed
# with the key opened per write and held open.
#
#   scripts/reliability.sh [build folder] [benchmark build folder]
#
# The build folder (default build-asan, as test.sh builds it) must be built;
# the benchmark folder (default build-bench) is used when it holds
# bin/basecraft_bench. Exits non-zero at the first check that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
bench=${2:-build-bench}

bash scripts/deps.sh
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$build is not a built test folder: run ./test.sh (or build it) first" >&2
  exit 2
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:intercept_tls_get_addr=0:handle_sigill=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# CTest runs whole suites; these tests run alone, from the folder and with
# the data root that CTest gives every test.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
full_figures() { # program, number of tests, filter
  (cd "$build" && LUMIVUE_ROOT="$PWD/test-root" LV_FULL_FIGURES=1 "bin/$1" --gtest_filter="$3") | tee "$log"
  # A renamed test would leave the filter matching less and pass unseen.
  grep -q "^\[  PASSED  \] $2 tests\?\." "$log" || { echo "reliability: the full-figure tests of $1 did not all pass" >&2; exit 1; }
}
full_figures basecraft_tests 2 'LogStream.ProcessesRotatingOneLogWriteEachLineOnce:RegKey.OpeningAndClosingPerWriteKeepsTheJournalSmall'
full_figures forwardia_tests 1 'AutoRouteMgrStore.KilledAtARandomMomentWhileSavingItKeepsAWholeSet'
full_figures tasklane_lists_tests 1 'ImplementationStore.KilledAtARandomMomentWhileSavingItKeepsAWholeSet'

if [ -x "$bench/bin/basecraft_bench" ]; then
  "$bench/bin/basecraft_bench" --benchmark_filter='BM_RegistryWrite' --benchmark_format=csv 2>/dev/null |
    python3 -c '
import csv, sys
rows = {r["name"].split("/")[0]: float(r["real_time"]) for r in csv.DictReader(l for l in sys.stdin if "," in l)}
held, per = rows["BM_RegistryWriteKeyHeldOpen"], rows["BM_RegistryWriteKeyOpenedPerWrite"]
print("registry writes: %.1f us opened per write, %.1f us held open, ratio %.2f" % (per / 1000, held / 1000, per / held))
sys.exit(0 if per <= 2 * held else 1)'
else
  echo "$bench/bin/basecraft_bench is not built (cmake -DLV_BUILD_BENCH=ON): the write timing is skipped"
fi
echo "== reliability checks passed"
