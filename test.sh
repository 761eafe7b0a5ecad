#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configurations and runs all
# tests in them (scripts/release_tests.sh runs them once more in a Release
# build).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
# Leak detection is on by default; a test program that starts a JVM turns it
# off for itself, so it must not be forced on here.
# GCC 12's sanitizer runtime can record a bogus dynamic-TLS block for a library
# that the imaging layer loads at run time, and LeakSanitizer's tracer then
# faults at exit after the test has passed; without that tracking (Clang 14's
# runtime has the same), leaks are still checked. A failed
# UndefinedBehaviorSanitizer check traps (see CMakeLists.txt): handle_sigill
# has AddressSanitizer print where.
export ASAN_OPTIONS=abort_on_error=1:intercept_tls_get_addr=0:handle_sigill=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1

# The sanitizer builds compile with Clang, which builds them in less time
# than GCC (the Release build and the default one keep the system's
# compiler). A folder that another compiler configured is configured afresh.
configure_sanitizer_build() {
  local dir=$1 fresh=()
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$dir/CMakeCache.txt"; then
    fresh=(--fresh)
  fi
  cmake "${fresh[@]}" -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DLV_UNITY_BUILD=ON "$@" >/dev/null
}
# AddressSanitizer and UndefinedBehaviorSanitizer: every test. Its sources
# compile in unity batches, as the Release build's do.
configure_sanitizer_build build-asan -DLV_SANITIZE=ON
cmake --build build-asan
# ThreadSanitizer: the threading tests, in a build of their own, in unity
# batches too (scripts/release_tests.sh compiles their sources alone, the
# check that each includes what it uses).
configure_sanitizer_build build-tsan -DLV_TSAN=ON
cmake --build build-tsan --target tsan_tests

# Every test program names the tests it skips in this file, and
# scripts/run_ctest.sh adds those that CTest skipped (a script's exit code 77);
# the run ends by listing them and fails on a skip that
# scripts/allowed_skips.txt does not name (CTest counts a suite with a
# skipped test as passed).
export LV_SKIP_LOG="$PWD/build-asan/skipped-tests.txt"
: >"$LV_SKIP_LOG"

# Most tests spend much of their time waiting on peers, displays and child
# processes: two at a time for each core keeps the cores busy. The threading
# tests keep one a core.
bash scripts/run_ctest.sh --test-dir build-tsan -L tsan --output-on-failure -j"$(nproc)"
bash scripts/run_ctest.sh --test-dir build-asan --output-on-failure -j"$(( $(nproc) * 2 ))"
bash scripts/skipped_tests.sh "$LV_SKIP_LOG"
