#!/usr/bin/env bash
# Builds the libFuzzer target over the Part 10 reader with clang and runs it.
#   scripts/fuzz.sh [seconds] [corpus folder]
# The corpus (default build-fuzz/corpus) is seeded with pydicom's sample
# files and stays out of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang; }
seconds=${1:-60}
corpus=${2:-build-fuzz/corpus}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_FUZZ=ON -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target part10_fuzz
mkdir -p "$corpus"
seeds=/usr/lib/python3/dist-packages/pydicom/data
if [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  find "$seeds/test_files" "$seeds/charset_files" -name '*.dcm' -size -2M -exec cp {} "$corpus" \;
fi
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=64
build-fuzz/bin/part10_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
