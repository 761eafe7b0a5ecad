#!/usr/bin/env bash
# Builds the program, the study maker, the peer viewer and the screen
# watcher in a Release build with the benchmarks (build-bench/, or the
# configured build folder LV_BENCH_BUILD names) and compares the program's
# start to the first image of a listed study with the peer's on an Xvfb
# display of two RandR monitors.
#   bench/studystart/run.sh [compare.py options]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${LV_BENCH_BUILD:-build-bench}
if [ -z "${LV_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target lumivue lumivue_dbservice storeopen_make storeopen_dcmtk studystart_screenwatch
exec sh platform/tests/xvfb_monitors.sh /usr/bin/python3 "$build/studystart-xvfb" bench/studystart/compare.py \
  "$PWD/$build/bin/storeopen_make" "$PWD/$build/bin/lumivue" "$PWD/$build/bin/storeopen_dcmtk" \
  "$PWD/$build/bin/studystart_screenwatch" "$@"
