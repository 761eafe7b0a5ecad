#!/usr/bin/env bash
# Builds the cine benchmark in a Release build with the benchmarks
# (build-bench/) and runs it on an Xvfb display of two RandR monitors.
#   bench/cine_run.sh [Google Benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target cine_bench
exec sh platform/tests/xvfb_monitors.sh "$PWD/build-bench/bin/cine_bench" build-bench/cine-xvfb "$@"
