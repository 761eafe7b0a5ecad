#!/usr/bin/env bash
# Builds the two one-file readers in a Release build with the benchmarks
# (build-bench/) and compares their start-up: whole processes, medians.
#   bench/startup/run.sh [compare.py options]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target startup_read_tagstream startup_read_dcmtk
/usr/bin/python3 bench/startup/compare.py build-bench/bin/startup_read_tagstream build-bench/bin/startup_read_dcmtk "$@"
