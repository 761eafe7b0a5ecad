#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it.
#   scripts/fuzz.sh [target] [seconds] [corpus folder]
# Targets: part10_fuzz (the Part 10 reader, the default), pdu_fuzz (what a
# peer sends an association); the README's Tests section lists every
# target. The corpus (default build-fuzz/corpus-<target>) stays out of the
# repository; the readers' are seeded with pydicom's sample files, the
# others start empty.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang; }
target=${1:-part10_fuzz}
seconds=${2:-60}
corpus=${3:-build-fuzz/corpus-$target}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_FUZZ=ON -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "$target"
mkdir -p "$corpus"
seeds=/usr/lib/python3/dist-packages/pydicom/data
if [ "$target" = part10_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  find "$seeds/test_files" "$seeds/charset_files" -name '*.dcm' -size -2M -exec cp {} "$corpus" \;
fi
if [ "$target" = dicomdir_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  for f in "$seeds"/test_files/dicomdirtests/DICOMDIR* "$seeds"/test_files/dicomdirtests/*/DICOMDIR; do
    cp "$f" "$corpus/$(echo "$f" | tr / _)"
  done
fi
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=64
"build-fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
