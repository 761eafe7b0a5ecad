#!/usr/bin/env bash
# Builds the store-open programs in a Release build with the benchmarks
# (build-bench/, or the configured build folder LV_BENCH_BUILD names) and
# compares them on an Xvfb display of two RandR monitors.
#   bench/storeopen/run.sh [compare.py options]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${LV_BENCH_BUILD:-build-bench}
if [ -z "${LV_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
fi
# The key-image note prototype too: an installed viewer reads it for the study's first note.
cmake --build "$build" --target storeopen_make storeopen_lumivue storeopen_dcmtk modelcore_keynote_prototype
exec sh platform/tests/xvfb_monitors.sh /usr/bin/python3 "$build/storeopen-xvfb" bench/storeopen/compare.py \
  "$PWD/$build/bin/storeopen_make" "$PWD/$build/bin/storeopen_lumivue" "$PWD/$build/bin/storeopen_dcmtk" "$@"
