#!/bin/sh
# Runs a test program on a fresh Xvfb display of two RandR monitors side by
# side: LEFT, the primary one, 1280 x 1024 at 96 dots per inch, and RIGHT,
# 1920 x 1200 at 150 dots per inch. The program finds its output folder in
# LV_XVFB_OUT; the tools it drives the display with must be installed.
# Usage: xvfb_monitors.sh PROGRAM OUTPUT-FOLDER [ARGUMENTS...]
set -eu
program=$1
out=$2
shift 2
if [ "${LV_XVFB_INNER:-}" != 1 ]; then
  for tool in Xvfb xrandr xdotool import compare; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh installs it"; exit 1; }
  done
  rm -rf "$out"
  mkdir -p "$out/runtime"
  chmod 700 "$out/runtime"
  # Without -noreset the monitors vanish with the first client.
  LV_XVFB_INNER=1 exec sh "$(dirname "$0")/xvfb_run.sh" "-screen 0 3200x1200x24 -noreset -nolisten tcp" sh "$0" "$program" "$out" "$@"
fi
export XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb LV_XVFB_OUT="$out"
# There is no session bus here. Without an address libdbus "autolaunches" one
# for Qt's accessibility bridge by forking from Qt's D-Bus thread; under
# ThreadSanitizer that child can deadlock before its exec (a sanitizer lock
# held by another thread at the fork) and hangs the window's creation. An
# address nobody listens on makes the connection fail at once instead.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/runtime/no-session-bus"
xrandr --setmonitor "*LEFT" 1280/339x1024/271+0+0 screen
xrandr --setmonitor RIGHT 1920/325x1200/203+1280+0 none
exec "$program" "$@"
