#!/usr/bin/env bash
# Every test once more in a Release build at -O2 without sanitizers, as the
# optimiser compiles shipped code: run before a change lands. test.sh (the
# continuous integration's run) leaves it out, to keep within its time on a
# small machine. Its sources compile in unity batches, which halves the
# optimiser's share of the run. Last, the whole tree compiles once more
# without batches, each source alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DLV_UNITY_BUILD=ON >/dev/null
cmake --build build-rel
# Two tests a core, as in test.sh: most wait on peers, displays and child
# processes. Skipped tests are listed as test.sh lists them, those that CTest
# skipped (scripts/run_ctest.sh) among them.
export LV_SKIP_LOG="$PWD/build-rel/skipped-tests.txt"
: >"$LV_SKIP_LOG"
bash scripts/run_ctest.sh --test-dir build-rel --output-on-failure -j"$(( $(nproc) * 2 ))"
bash scripts/skipped_tests.sh "$LV_SKIP_LOG"
# Every source of the tree, the benchmarks' too, compiles alone: the check
# that each includes what it uses (the builds above and test.sh's compile
# in unity batches). Unoptimised and without sanitizers, the quickest to
# compile; the default configuration (no options) is such a build.
cmake -S . -B build-alone -G Ninja -DCMAKE_BUILD_TYPE= -DLV_SANITIZE=OFF -DLV_TSAN=OFF -DLV_UNITY_BUILD=OFF \
  -DLV_BUILD_BENCH=ON >/dev/null
cmake --build build-alone
