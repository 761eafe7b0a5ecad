#!/bin/sh
# Drives the paint probe on a fresh Xvfb display with real key presses and
# checks its window's grabs (ImageMagick's import and compare):
# - the first picture matches the reference;
# - invalidating a 10 x 10 square paints once, that square only: exactly
#   100 pixels change although the window fills its whole client area;
# - drawing through a client context shows at once (200 pixels change);
# - a rubber band drawn with exclusive-or shows (reference picture), and
#   drawn again leaves the picture exactly as before it.
# Usage: ui_paint.sh PROGRAM REFERENCE-FOLDER OUTPUT-FOLDER
# With LV_UPDATE_REFERENCE=1 the grabs replace the reference pictures.
set -eu
program=$1
refs=$2
out=$3

for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
. "$(dirname "$0")/xvfb_session.sh"

"$program" >"$out/program.txt" 2>&1 &
pid=$!
. "$(dirname "$0")/xvfb_compare.sh"
id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Paint probe$' | head -n 1)
[ -n "$id" ] || fail "the window did not appear"
xdotool windowfocus --sync "$id"

# step KEY: presses the key and waits until the program reports the step done.
step() {
  done_before=$(grep -c "^step $1" "$out/program.txt" || true)
  xdotool key "$(echo "$1" | tr 'A-Z' 'a-z')"
  tries=0
  while [ "$(grep -c "^step $1" "$out/program.txt" || true)" -le "$done_before" ]; do
    sleep 0.1
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || fail "step $1 was not reported"
  done
}
paints() { grep -c '^paint ' "$out/program.txt" || true; }

grab first
reference first paint_window.png

before=$(paints)
step P
grab partial
[ "$(paints)" -eq $((before + 1)) ] || fail "invalidating the square painted $(($(paints) - before)) times"
last=$(grep '^paint ' "$out/program.txt" | tail -n 1)
case "$last" in *": 40 30 50 40") ;; *) fail "the paint's rectangle is not the square: $last" ;; esac
differ "$out/first.png" "$out/partial.png"
echo "pixels repainted: $n"
[ "$n" -eq 100 ] || fail "repainting the square changed $n pixels, not 100"

before=$(paints)
step C
grab client
differ "$out/partial.png" "$out/client.png"
echo "pixels drawn through the client context: $n"
[ "$n" -eq 200 ] || fail "the client context's rectangle changed $n pixels, not 200"

step X
grab band
differ "$out/client.png" "$out/band.png"
echo "pixels of the rubber band: $n"
[ "$n" -gt 0 ] || fail "the rubber band does not show"
reference band paint_band.png
step X
grab unbanded
differ "$out/client.png" "$out/unbanded.png"
echo "pixels changed by drawing the band twice: $n"
[ "$n" -eq 0 ] || fail "drawing the band twice changed $n pixels"
[ "$(paints)" -eq "$before" ] || fail "client drawing made the window paint again"

xdotool key Escape
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
echo "paint probe passed"
