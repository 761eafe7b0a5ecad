#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the
# workstation. On a data root without settings ($LUMIVUE_ROOT, else the XDG
# default) the program writes its embedded defaults and runs the local study
# store's service as its child. Without a display it runs on a fresh Xvfb of
# two RandR monitors, as the tests do.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-release
program=build-release/bin/lumivue
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/lumivue-xvfb.XXXXXX")
echo "No display: the workstation runs on an Xvfb display of two monitors (${out})."
# A session of its own, as a desktop gives one: its bus serves automation.
exec sh platform/tests/xvfb_monitors.sh dbus-run-session "$out" -- "$PWD/$program" "$@"
