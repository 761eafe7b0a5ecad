#!/bin/sh
# Runs the automation server's bus tests (bus_test.py) on a private session
# bus, without a display: the folder given holds their registry
# (LUMIVUE_ROOT) and the activation files the bus reads (XDG_DATA_HOME).
# Usage: bus_tests.sh HOST TABLE GENERATOR OUTPUT-FOLDER [TEST-SCRIPT]
# (the script defaults to bus_test.py beside this one)
set -eu
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing: scripts/deps.sh installs it"; exit 1; }
out=$4
rm -rf "$out"
mkdir -p "$out/root" "$out/data/dbus-1/services"
export LV_AUTOMATION_HOST="$1" LV_TYPELIB_TABLE="$2" LV_TYPELIB_GENERATOR="$3" LV_TEST_DIR="$out"
export LUMIVUE_ROOT="$out/root" XDG_DATA_HOME="$out/data"
unset DISPLAY WAYLAND_DISPLAY
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/${5:-bus_test.py}"
