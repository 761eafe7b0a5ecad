#!/usr/bin/env bash
# Builds the two first-paint programs in a Release build with the benchmarks
# (build-bench/) and compares them on an Xvfb display of two RandR monitors.
#   bench/firstpaint/run.sh [compare.py options]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target firstpaint_lumivue firstpaint_qt
exec sh platform/tests/xvfb_monitors.sh /usr/bin/python3 build-bench/firstpaint-xvfb bench/firstpaint/compare.py \
  "$PWD/build-bench/bin/firstpaint_lumivue" "$PWD/build-bench/bin/firstpaint_qt" "$@"
