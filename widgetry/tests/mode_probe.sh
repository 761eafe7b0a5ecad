#!/bin/sh
# Under Xvfb: the calibration key of the first screen is named by the size
# and depth that xdpyinfo reports; a 20-day-old calibration has expired.
# Usage: mode_probe.sh PROGRAM OUTPUT-FOLDER
set -eu
program=$1
out=$2
if [ "${LV_PROBE_INNER:-}" != 1 ]; then
  rm -rf "$out"
  mkdir -p "$out/runtime" "$out/root" "$out/xdg"
  chmod 700 "$out/runtime"
  LV_PROBE_INNER=1 exec sh "$(dirname "$0")/../../platform/tests/xvfb_run.sh" "-screen 0 1600x1200x24 -nolisten tcp" sh "$0" "$@"
fi
export XDG_RUNTIME_DIR="$out/runtime" LUMIVUE_ROOT="$out/root" XDG_CONFIG_HOME="$out/xdg" QT_QPA_PLATFORM=xcb
"$program" >"$out/probe.txt" 2>"$out/probe.err" || { cat "$out/probe.err"; exit 1; }
xdpyinfo >"$out/xdpyinfo.txt"
size=$(awk '/dimensions:/ { print $2; exit }' "$out/xdpyinfo.txt")
depth=$(awk '/depth of root window:/ { print $5; exit }' "$out/xdpyinfo.txt")
key=$(sed -n 1p "$out/probe.txt")
spacing=$(sed -n 2p "$out/probe.txt")
echo "xdpyinfo: $size, depth $depth; key: $key; spacing: $spacing"
case "$key" in
  "$size; $depth bpp; "*" Hz") ;;
  *) echo "the key is not named by the display's mode"; exit 1 ;;
esac
[ "$spacing" = "0 0.25 0.25" ] || { echo "an expired calibration must not count"; exit 1; }
