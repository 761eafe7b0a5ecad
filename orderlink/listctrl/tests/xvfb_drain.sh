#!/bin/sh
# Runs a test program on a fresh Xvfb display of one screen; the program
# drives the pointer with xdotool.
# Usage: xvfb_drain.sh PROGRAM OUTPUT-FOLDER [ARGUMENTS...]
set -eu
program=$1
out=$2
shift 2
if [ "${LV_XVFB_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh installs it"; exit 1; }
  done
  rm -rf "$out"
  mkdir -p "$out/runtime"
  chmod 700 "$out/runtime"
  LV_XVFB_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh "$0" "$program" "$out" "$@"
fi
export XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb
# No session bus: Qt's accessibility bridge must not autolaunch one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/runtime/no-session-bus"
exec "$program" "$@"
