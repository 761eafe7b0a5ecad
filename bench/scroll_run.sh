#!/usr/bin/env bash
# Builds the scroll benchmark in a Release build with the benchmarks
# (build-bench/) and runs it on an Xvfb display of two RandR monitors of
# 1000 x 1000 side by side, so that a series area hung on the first one is
# 1000 pixels square.
#   bench/scroll_run.sh [Google Benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${LV_XVFB_INNER:-}" != 1 ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench --target scroll_bench
  out=build-bench/scroll-xvfb
  rm -rf "$out"
  mkdir -p "$out/runtime"
  chmod 700 "$out/runtime"
  LV_XVFB_INNER=1 LV_XVFB_OUT="$PWD/$out" exec sh platform/tests/xvfb_run.sh \
    "-screen 0 2000x1000x24 -noreset -nolisten tcp" bash "$0" "$@"
fi
# No session bus: an address nobody listens on keeps Qt from starting one.
export XDG_RUNTIME_DIR="$LV_XVFB_OUT/runtime" QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS="unix:path=$LV_XVFB_OUT/runtime/no-session-bus"
xrandr --setmonitor "*LEFT" 1000/265x1000/265+0+0 screen
xrandr --setmonitor RIGHT 1000/265x1000/265+1000+0 none
exec build-bench/bin/scroll_bench "$@"
