#!/bin/sh
# The embedded default on a display of one monitor: the viewer's desktop is
# written for that monitor alone, and the start shows no box about a
# monitor layout the display does not have.
#   program_one_monitor_xvfb_test.sh OUTPUT-FOLDER LUMIVUE-PROGRAM
# Run it under xvfb_run.sh with one screen.
set -u
out=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out/runtime"
chmod 700 "$out/runtime"
# The data root in a short folder: the store's pipe is a socket below it,
# and a socket's path holds only some hundred bytes. Kept beside the output.
root=$(mktemp -d /tmp/lv1.XXXXXX)
trap 'cp -r "$root" "$out/root" 2>/dev/null; rm -rf "$root"' EXIT
export XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb LUMIVUE_ROOT="$root"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/runtime/no-session-bus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
log="$root/log/workstation.log"

. "$here/programtest.sh"

"$program" >"$out/out.txt" 2>&1 &
pid=$!
# A box about the monitors would hold the start before "Workstation started".
wait_for 'grep -q "Main has thread ID" "$log"' || fail "the start did not finish (a box held it?)"
check "the defaults name the one monitor for the viewer" \
  '[ "$(sqlite3 "$root/registry/machine.db" "SELECT data FROM vals WHERE name = '"'Monitor ID(s)'"'")" = 1 ]'
check "no single-monitor warning" '! grep -q "10602\]" "$log"'
check "one window: the viewer's frame" '[ "$(xdotool search --onlyvisible --pid $pid | wc -l)" = 1 ]'
python3 "$here/closewindow.py" "$(xdotool search --onlyvisible --pid $pid | head -1)"
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
w=$(xdotool search --onlyvisible --name "^Lumivue$" | tail -1)
xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key Return
wait_for finished || { fail "the program did not end"; kill "$pid"; }
wait "$pid"
code=$?
check "it ends with 0" '[ "$code" = 0 ]'

echo "$failures failure(s)"
[ "$failures" = 0 ]
