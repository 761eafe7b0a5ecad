#!/usr/bin/env bash
# Runs the whole test suite several times in a row while stress-ng keeps
# every core busy, as on a loaded build machine: a test that depends on how
# fast threads, timers or peers run shows here.
#
#   scripts/stress.sh [build folder] [runs] [stress workers]
#
# The build folder (default build-asan, as test.sh builds it) must be built
# already; runs defaults to 3, the workers of `stress-ng --cpu` to 16. Stops
# at the first run that fails; stress-ng ends with the script either way.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
runs=${2:-3}
workers=${3:-16}

bash scripts/deps.sh
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$build is not a built test folder: run ./test.sh (or build it) first" >&2
  exit 2
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:intercept_tls_get_addr=0:handle_sigill=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
# The store's move-mode save, killed at random moments: more kills than a plain run.
export LV_MOVE_KILL_ROUNDS=${LV_MOVE_KILL_ROUNDS:-200}

stress-ng --cpu "$workers" --timeout 0 --quiet &
stress=$!
# Only the stress-ng started here is stopped, with its workers.
trap 'kill -TERM "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT
sleep 2
kill -0 "$stress" || { echo "stress-ng did not start" >&2; exit 2; }

for ((run = 1; run <= runs; run++)); do
  echo "== run $run of $runs under stress-ng --cpu $workers"
  start=$SECONDS
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
  echo "== run $run passed in $((SECONDS - start)) s"
done
echo "== all $runs runs passed"
