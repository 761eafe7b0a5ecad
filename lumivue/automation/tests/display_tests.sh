#!/bin/sh
# Runs the Application object's display tests (display_test.py) on a fresh
# Xvfb display of one monitor or of two RandR monitors, with a private
# session bus. The folder given holds their registry (LUMIVUE_ROOT) and the
# activation files the bus reads (XDG_DATA_HOME).
# Usage: display_tests.sh HOST TABLE GENERATOR OUTPUT-FOLDER MONITORS(1|2)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${LV_DISPLAY_INNER:-}" != 1 ]; then
  for tool in Xvfb xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh installs it"; exit 1; }
  done
  rm -rf "$4"
  mkdir -p "$4/root" "$4/data/dbus-1/services"
  if [ "$5" = 2 ]; then
    LV_DISPLAY_INNER=1 exec sh "$here/../../../platform/tests/xvfb_monitors.sh" /bin/sh "$4/display" "$0" "$@"
  fi
  mkdir -p "$4/display/runtime"
  chmod 700 "$4/display/runtime"
  LV_DISPLAY_INNER=1 exec sh "$here/../../../platform/tests/xvfb_run.sh" "-screen 0 1280x1024x24 -noreset -nolisten tcp" \
    /bin/sh "$0" "$@"
fi
out=$4
export LV_AUTOMATION_HOST="$1" LV_TYPELIB_TABLE="$2" LV_TYPELIB_GENERATOR="$3" LV_TEST_DIR="$out" LV_DISPLAY_MONITORS="$5"
export LUMIVUE_ROOT="$out/root" XDG_DATA_HOME="$out/data" XDG_RUNTIME_DIR="$out/display/runtime" QT_QPA_PLATFORM=xcb
exec dbus-run-session -- /usr/bin/python3 "$here/display_test.py"
