#!/usr/bin/env bash
# Builds the program and the start peer in a Release build with the
# benchmarks (build-bench/, or the configured build folder LV_BENCH_BUILD
# names) and compares them on an Xvfb display of two RandR monitors.
#   bench/programstart/run.sh [compare.py options]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${LV_BENCH_BUILD:-build-bench}
if [ -z "${LV_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target lumivue lumivue_dbservice programstart_peer
exec sh platform/tests/xvfb_monitors.sh /usr/bin/python3 "$build/programstart-xvfb" bench/programstart/compare.py \
  "$PWD/$build/bin/lumivue" "$PWD/$build/bin/programstart_peer" "$@"
