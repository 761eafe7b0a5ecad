#!/usr/bin/env bash
# Builds the scroll benchmark in a Release build with the benchmarks
# (build-bench/, or the configured build folder LV_BENCH_BUILD names) and
# runs it on an Xvfb display of two RandR monitors of 1000 x 1000 side by
# side, so that a series area hung on the first one is 1000 pixels square.
#   bench/scroll_run.sh [Google Benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LV_BENCH_BUILD:-build-bench}
if [ "${LV_XVFB_INNER:-}" != 1 ]; then
  if [ -z "${LV_BENCH_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target scroll_bench
  out=$build/scroll-xvfb
  rm -rf "$out"
  mkdir -p "$out/runtime"
  chmod 700 "$out/runtime"
  LV_XVFB_INNER=1 LV_XVFB_OUT="$PWD/$out" LV_BENCH_BUILD="$build" exec sh platform/tests/xvfb_run.sh \
    "-screen 0 2000x1000x24 -noreset -nolisten tcp" bash "$0" "$@"
fi
# No session bus: an address nobody listens on keeps Qt from starting one.
export XDG_RUNTIME_DIR="$LV_XVFB_OUT/runtime" QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS="unix:path=$LV_XVFB_OUT/runtime/no-session-bus"
xrandr --setmonitor "*LEFT" 1000/265x1000/265+0+0 screen >/dev/null
xrandr --setmonitor RIGHT 1000/265x1000/265+1000+0 none >/dev/null
exec "$build/bin/scroll_bench" "$@"
