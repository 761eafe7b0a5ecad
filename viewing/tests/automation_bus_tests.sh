#!/bin/sh
# Runs the viewer's automation tests over the bus (automation_bus_test.py):
# the program on a fresh Xvfb display of one monitor, with a private
# session bus, on a data root of its own.
# Usage: automation_bus_tests.sh LUMIVUE SELECTION-MODULE ADD-DATA CT-DUMP OUTPUT-FOLDER
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${LV_DISPLAY_INNER:-}" != 1 ]; then
  for tool in Xvfb xdotool dbus-run-session dump2dcm dcmmkdir dcmdump sqlite3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh installs it"; exit 1; }
  done
  rm -rf "$5"
  mkdir -p "$5"
  LV_DISPLAY_INNER=1 exec sh "$here/../../platform/tests/xvfb_run.sh" "-screen 0 1280x1024x24 -noreset -nolisten tcp" \
    /bin/sh "$0" "$@"
fi
export LV_PROGRAM="$1" LV_SELECTION_MODULE="$2" LV_ADD_DATA="$3" LV_CT_DUMP="$4" LV_TEST_DIR="$5"
export LV_AUTOMATION_HOST="$1" LV_TYPELIB_TABLE="$here/../../lumivue/automation/data/lumivuelib.txt" \
  LV_TYPELIB_GENERATOR="$here/../../lumivue/automation/data/gen_typelib.py"
# The data root lies in a short folder: the store's pipe is a socket below it.
root=$(mktemp -d /tmp/lvab.XXXXXX)
trap 'cp -r "$root/." "$LV_TEST_DIR/" 2>/dev/null; rm -rf "$root"' EXIT
mkdir -p "$root/data/dbus-1/services" "$root/runtime"
chmod 700 "$root/runtime"
export LUMIVUE_ROOT="$root/root" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=xcb
dbus-run-session -- /usr/bin/python3 "$here/automation_bus_test.py"
