#!/usr/bin/env bash
# Builds the view-road benchmark in a Release build with the benchmarks and
# the tests' database double (build-bench-road/, or the configured build
# folder LV_BENCH_BUILD names) and runs it on an Xvfb display of two RandR
# monitors. The two programs' repetitions are interleaved, so that a change
# of the machine's load falls on both.
#   bench/viewroad_run.sh [Google Benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LV_BENCH_BUILD:-build-bench-road}
if [ -z "${LV_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target viewroad_bench
exec sh platform/tests/xvfb_monitors.sh "$PWD/$build/bin/viewroad_bench" "$build/viewroad-xvfb" \
  --benchmark_enable_random_interleaving=true "$@"
