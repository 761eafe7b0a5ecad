#!/bin/sh
# Runs the registration's report tests (box_test.py) on a fresh Xvfb display.
# Usage: box_tests.sh HOST OUTPUT-FOLDER
set -eu
if [ "${LV_XVFB_INNER:-}" != 1 ]; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh installs it"; exit 1; }
  done
  rm -rf "$2"
  mkdir -p "$2/runtime"
  chmod 700 "$2/runtime"
  LV_XVFB_INNER=1 exec sh "$(dirname "$0")/../../../platform/tests/xvfb_run.sh" "-screen 0 1280x1024x24 -noreset -nolisten tcp" \
    sh "$0" "$@"
fi
export LV_AUTOMATION_HOST="$1" LV_TEST_DIR="$2"
export XDG_RUNTIME_DIR="$2/runtime" QT_QPA_PLATFORM=xcb
# No session bus: an address nobody listens on keeps Qt from starting one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$2/runtime/no-session-bus"
exec /usr/bin/python3 "$(dirname "$0")/box_test.py"
